// The reader driver (IFD handler, version 3) that pcscd loads for the
// readers of a test. It holds no reader logic: every call of pcscd goes over
// the test's Unix socket, named with the reader's profile by DEVICENAME
// ("<socket path>:<profile>"), and the test answers it from its card model
// and scripted keypad. One library serves every configured reader; each Lun
// has its own connection. Built without sanitizers: it runs inside pcscd.
#include "DriverWire.h"

// pcsc-lite declares the handler functions without C linkage.
extern "C" {
#include <ifdhandler.h>
}

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using PcscDriver::AnswerHeader;
using PcscDriver::Op;
using PcscDriver::RequestHeader;

// Reported to pcscd as a single byte, so it must stay below 256.
constexpr DWORD kReadersPerLibrary = 16;

// One reader connection, held by shared pointers. The map and each running call own a share, so
// closing a reader during a call cannot pull the socket away from it; the last owner closes it.
struct Channel {
    int socket = -1;
    std::mutex mutex; // one request at a time on the connection
    // The ATR of the last successful power-up, guarded by the mutex above and empty otherwise.
    std::vector<uint8_t> atr;

    ~Channel()
    {
        if (socket >= 0) {
            close(socket);
        }
    }
};

// Guards the map only. No exchange runs while it is held, so a reader that is slow to answer does
// not block the others.
std::mutex channelsMutex;
std::map<DWORD, std::shared_ptr<Channel>> channels;

std::shared_ptr<Channel> channelOf(DWORD lun)
{
    std::lock_guard<std::mutex> lock(channelsMutex);
    const auto it = channels.find(lun);
    // The pointer is copied while the lock is held, so the channel stays alive for the caller even
    // if its entry is erased right after.
    return it == channels.end() ? nullptr : it->second;
}

// One exchange; false when the test side is gone.
bool exchange(Channel& channel, Op op, uint32_t arg, const uint8_t* payload, uint32_t length,
              int32_t& result, std::vector<uint8_t>& answer)
{
    // Held from the request to the end of the answer. Two threads on one Lun would otherwise mix
    // their bytes or take each other's answers.
    std::lock_guard<std::mutex> lock(channel.mutex);
    RequestHeader request{};
    request.op = static_cast<uint8_t>(op);
    request.arg = arg;
    request.length = length;
    AnswerHeader header{};
    // The order is the protocol: request header, payload if there is one, answer header. The
    // announced length is checked last, before it sizes the buffer below.
    if (!PcscDriver::sendAll(channel.socket, &request, sizeof request) ||
        (length > 0 && !PcscDriver::sendAll(channel.socket, payload, length)) ||
        !PcscDriver::receiveAll(channel.socket, &header, sizeof header) ||
        header.length > PcscDriver::kMaxPayload) {
        return false;
    }
    answer.assign(header.length, 0);
    if (header.length > 0 &&
        !PcscDriver::receiveAll(channel.socket, answer.data(), header.length)) {
        return false;
    }
    // Written only after the whole answer has arrived, so a broken exchange leaves the caller's
    // value as it was.
    result = header.result;
    return true;
}

// Keeps two kinds of failure apart: a missing channel or broken connection becomes a communication
// error, while a completed exchange passes on the code chosen by the test side, whether success or
// not.
RESPONSECODE call(DWORD lun, Op op, uint32_t arg, const uint8_t* payload, uint32_t length,
                  std::vector<uint8_t>& answer)
{
    const std::shared_ptr<Channel> channel = channelOf(lun);
    int32_t result = IFD_COMMUNICATION_ERROR;
    if (!channel || !exchange(*channel, op, arg, payload, length, result, answer)) {
        return IFD_COMMUNICATION_ERROR;
    }
    return static_cast<RESPONSECODE>(result);
}

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too. Where sun_path has 108 bytes, a path of 107 characters is
    // accepted and one of 108 refused.
    if (path.size() >= sizeof address.sun_path) {
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Close-on-exec keeps programs started by pcscd from inheriting the socket, which would hold
    // the connection open after the driver has closed it.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Copies everything or nothing: an answer that is too long gives length 0 and an error, not a cut
// answer. Capacity is passed by value, so callers may hand in the same variable as capacity and as
// length.
RESPONSECODE copyOut(const std::vector<uint8_t>& bytes, PUCHAR out, DWORD capacity, DWORD& length)
{
    if (bytes.size() > capacity) {
        length = 0;
        return IFD_ERROR_INSUFFICIENT_BUFFER;
    }
    // The data pointer of an empty vector may be null, which memcpy must not be given even for
    // zero bytes.
    if (!bytes.empty()) {
        std::memcpy(out, bytes.data(), bytes.size());
    }
    length = static_cast<DWORD>(bytes.size());
    return IFD_SUCCESS;
}

} // namespace

extern "C" {

// Connects, introduces the profile, and only then registers the channel, so other calls cannot
// find a reader the test side has not accepted. On each failure the local pointer is the sole
// owner, and its end closes the socket.
__attribute__((visibility("default"))) RESPONSECODE IFDHCreateChannelByName(DWORD Lun,
                                                                            LPSTR DeviceName)
{
    const std::string device = DeviceName != nullptr ? DeviceName : "";
    // The last colon separates the two parts, so the path may contain colons but the profile may
    // not: /tmp/a:b:x gives the path /tmp/a:b and the profile x.
    const size_t colon = device.rfind(':');
    if (colon == std::string::npos) {
        return IFD_NO_SUCH_DEVICE;
    }
    auto channel = std::make_shared<Channel>();
    channel->socket = connectTo(device.substr(0, colon));
    if (channel->socket < 0) {
        return IFD_NO_SUCH_DEVICE;
    }
    const std::string profile = device.substr(colon + 1);
    int32_t result = IFD_COMMUNICATION_ERROR;
    std::vector<uint8_t> answer;
    // The profile name travels without a terminating zero; its length is in the request header.
    if (!exchange(*channel, Op::Hello, 0, reinterpret_cast<const uint8_t*>(profile.data()),
                  static_cast<uint32_t>(profile.size()), result, answer) ||
        result != IFD_SUCCESS) {
        return IFD_NO_SUCH_DEVICE;
    }
    std::lock_guard<std::mutex> lock(channelsMutex);
    // A channel already registered for this Lun is replaced, and its socket closes once no call
    // uses it.
    channels[Lun] = std::move(channel);
    return IFD_SUCCESS;
}

__attribute__((visibility("default"))) RESPONSECODE IFDHCreateChannel(DWORD /*Lun*/,
                                                                      DWORD /*Channel*/)
{
    // The readers of a test are always named by DEVICENAME.
    return IFD_NO_SUCH_DEVICE;
}

__attribute__((visibility("default"))) RESPONSECODE IFDHCloseChannel(DWORD Lun)
{
    std::lock_guard<std::mutex> lock(channelsMutex);
    // Erasing an unknown Lun does nothing, so closing twice also succeeds.
    channels.erase(Lun);
    return IFD_SUCCESS;
}

__attribute__((visibility("default"))) RESPONSECODE IFDHGetCapabilities(DWORD Lun, DWORD Tag,
                                                                        PDWORD Length, PUCHAR Value)
{
    // An unknown tag leaves *Length as pcscd set it: pcscd reads some of
    // them with a length it checks afterwards.
    switch (Tag) {
    case TAG_IFD_ATR: {
        const std::shared_ptr<Channel> channel = channelOf(Lun);
        if (!channel) {
            return IFD_COMMUNICATION_ERROR;
        }
        std::lock_guard<std::mutex> lock(channel->mutex);
        // Answered from the copy that IFDHPowerICC stored, without asking the test side. Before a
        // power-up this is a success with length 0.
        return copyOut(channel->atr, Value, *Length, *Length);
    }
    case TAG_IFD_SIMULTANEOUS_ACCESS:
        if (*Length < 1) {
            return IFD_ERROR_INSUFFICIENT_BUFFER;
        }
        *Length = 1;
        Value[0] = kReadersPerLibrary;
        return IFD_SUCCESS;
    case TAG_IFD_THREAD_SAFE:
    case TAG_IFD_SLOTS_NUMBER:
        if (*Length < 1) {
            return IFD_ERROR_INSUFFICIENT_BUFFER;
        }
        *Length = 1;
        // One slot per reader, and separate readers may be called in parallel, which the channel
        // of each Lun allows.
        Value[0] = 1;
        return IFD_SUCCESS;
    case TAG_IFD_SLOT_THREAD_SAFE:
        if (*Length < 1) {
            return IFD_ERROR_INSUFFICIENT_BUFFER;
        }
        *Length = 1;
        // Tells pcscd not to call slots of the same reader in parallel.
        Value[0] = 0;
        return IFD_SUCCESS;
    default:
        return IFD_ERROR_TAG;
    }
}

__attribute__((visibility("default"))) RESPONSECODE
IFDHSetCapabilities(DWORD /*Lun*/, DWORD /*Tag*/, DWORD /*Length*/, PUCHAR /*Value*/)
{
    return IFD_NOT_SUPPORTED;
}

__attribute__((visibility("default"))) RESPONSECODE
IFDHSetProtocolParameters(DWORD Lun, DWORD Protocol, UCHAR /*Flags*/, UCHAR /*PTS1*/,
                          UCHAR /*PTS2*/, UCHAR /*PTS3*/)
{
    std::vector<uint8_t> answer;
    // The PTS parameters are not passed on; the test side decides by the protocol alone.
    return call(Lun, Op::SetProtocol, static_cast<uint32_t>(Protocol), nullptr, 0, answer);
}

__attribute__((visibility("default"))) RESPONSECODE IFDHPowerICC(DWORD Lun, DWORD Action,
                                                                 PUCHAR Atr, PDWORD AtrLength)
{
    std::vector<uint8_t> answer;
    const RESPONSECODE rc = call(Lun, Op::Power, static_cast<uint32_t>(Action), nullptr, 0, answer);
    const std::shared_ptr<Channel> channel = channelOf(Lun);
    if (channel) {
        // Taken only after call() has returned, because exchange() locks the same mutex and
        // nesting the two would deadlock.
        std::lock_guard<std::mutex> lock(channel->mutex);
        // A failure clears the stored ATR. So does a power-down, which succeeds with an empty
        // answer.
        channel->atr = rc == IFD_SUCCESS ? answer : std::vector<uint8_t>();
    }
    if (rc != IFD_SUCCESS) {
        *AtrLength = 0;
        return rc;
    }
    // The capacity is the fixed MAX_ATR_SIZE, not the incoming *AtrLength, which serves as output
    // only.
    return copyOut(answer, Atr, MAX_ATR_SIZE, *AtrLength);
}

__attribute__((visibility("default"))) RESPONSECODE
IFDHTransmitToICC(DWORD Lun, SCARD_IO_HEADER /*SendPci*/, PUCHAR TxBuffer, DWORD TxLength,
                  PUCHAR RxBuffer, PDWORD RxLength, PSCARD_IO_HEADER RecvPci)
{
    std::vector<uint8_t> answer;
    const RESPONSECODE rc =
        call(Lun, Op::Transmit, 0, TxBuffer, static_cast<uint32_t>(TxLength), answer);
    if (RecvPci != nullptr) {
        RecvPci->Length = 0;
    }
    if (rc != IFD_SUCCESS) {
        *RxLength = 0;
        return rc;
    }
    // On entry *RxLength is the buffer size, on return the number of bytes written.
    return copyOut(answer, RxBuffer, *RxLength, *RxLength);
}

__attribute__((visibility("default"))) RESPONSECODE IFDHControl(DWORD Lun, DWORD dwControlCode,
                                                                PUCHAR TxBuffer, DWORD TxLength,
                                                                PUCHAR RxBuffer, DWORD RxLength,
                                                                LPDWORD pdwBytesReturned)
{
    std::vector<uint8_t> answer;
    const RESPONSECODE rc = call(Lun, Op::Control, static_cast<uint32_t>(dwControlCode), TxBuffer,
                                 static_cast<uint32_t>(TxLength), answer);
    // Stays 0 on a failure or when the answer does not fit, so pcscd is not told of bytes that
    // were not written.
    DWORD returned = 0;
    RESPONSECODE out = rc;
    if (rc == IFD_SUCCESS) {
        out = copyOut(answer, RxBuffer, RxLength, returned);
    }
    if (pdwBytesReturned != nullptr) {
        *pdwBytesReturned = returned;
    }
    return out;
}

__attribute__((visibility("default"))) RESPONSECODE IFDHICCPresence(DWORD Lun)
{
    std::vector<uint8_t> answer;
    // Presence is carried by the return code itself, so the answer bytes are not looked at.
    return call(Lun, Op::Presence, 0, nullptr, 0, answer);
}

} // extern "C"
