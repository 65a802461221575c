/*
 * Connects a simulated card to vpcd as a TCP client and answers its requests on a thread of its
 * own. insert() connects, fills the slot and starts serve(), which reads a length-prefixed
 * message, lets passHold() delay it if it is an APDU, asks the card and sends the answer. remove()
 * undoes this in reverse and hands the card back. The slot and the hold state have separate
 * mutexes, so a held APDU does not block questions about the slot. insert() and remove() change
 * the socket and thread without a lock, so they must not run at the same time.
 */
#include "pcscd/VpcdCard.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PcscFixture {

namespace {

// A message of exactly one byte is one of these controls, a longer one is an APDU. Of the
// controls, only the ATR request gets an answer.
constexpr uint8_t kPowerOff = 0;
constexpr uint8_t kPowerOn = 1;
constexpr uint8_t kReset = 2;
constexpr uint8_t kAtr = 4;

// Delayed acknowledgements would hold every answer for ~40 ms: vpcd waits
// for the acknowledgement of its request before it reads the answer.
void quickAck(int socket)
{
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

bool readAll(int socket, uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = recv(socket, data, size, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        // Linux does not keep this option set for good, so it is renewed after every receive.
        quickAck(socket);
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool sendMessage(int socket, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> frame;
    frame.reserve(payload.size() + 2);
    // The length goes first as two bytes, high byte first: 258 bytes of payload give 01 02. A
    // payload may therefore have at most 65535 bytes.
    frame.push_back(static_cast<uint8_t>(payload.size() >> 8));
    frame.push_back(static_cast<uint8_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a closed connection into a false result instead of a SIGPIPE that
        // would end the test.
        const ssize_t n = send(socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

VpcdCard::VpcdCard(uint16_t port) : port_(port) {}

VpcdCard::~VpcdCard()
{
    remove();
}

bool VpcdCard::isCardPresent()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slot_.isCardPresent();
}

void VpcdCard::insert(std::shared_ptr<CardSim::SimulatedCard> card)
{
    // Ends an earlier connection and joins its thread, since assigning to a thread that is still
    // joinable terminates the program. It also clears an armed hold, so call holdNextApdu() after
    // insert().
    remove();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("VpcdCard: no socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        throw std::runtime_error("VpcdCard: vpcd does not listen on port " + std::to_string(port_));
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The slot is filled before the thread starts, because serve() gives up when it finds no
        // card.
        slot_.insert(std::move(card));
    }
    socket_ = fd;
    server_ = std::thread([this, fd] { serve(fd); });
}

std::shared_ptr<CardSim::SimulatedCard> VpcdCard::remove()
{
    // Must come before the join: a thread waiting in passHold() would not notice the shutdown and
    // the join would never return.
    releaseHeldApdu();
    if (socket_ >= 0) {
        // Shutdown wakes a blocked recv(). The descriptor is closed only after the join, so its
        // number cannot be reused while the thread still works with it.
        shutdown(socket_, SHUT_RDWR);
        server_.join();
        close(socket_);
        socket_ = -1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The card leaves the slot after the thread has ended, so an APDU released above still reaches
    // it and is counted, though its answer may no longer get through. The result is null when the
    // slot was empty.
    return slot_.isCardPresent() ? slot_.remove() : nullptr;
}

void VpcdCard::holdNextApdu()
{
    std::lock_guard<std::mutex> lock(holdMutex_);
    hold_ = Hold::Armed;
}

bool VpcdCard::waitForHeldApdu(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(holdMutex_);
    return holdChanged_.wait_for(lock, limit, [this] { return hold_ == Hold::Holding; });
}

bool VpcdCard::isHoldingApdu()
{
    std::lock_guard<std::mutex> lock(holdMutex_);
    return hold_ == Hold::Holding;
}

void VpcdCard::releaseHeldApdu()
{
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        hold_ = Hold::None;
    }
    holdChanged_.notify_all();
}

void VpcdCard::passHold()
{
    std::unique_lock<std::mutex> lock(holdMutex_);
    if (hold_ != Hold::Armed) {
        return;
    }
    hold_ = Hold::Holding;
    holdChanged_.notify_all();
    // Waiting gives up holdMutex_, so other threads can see the Holding state and release it. One
    // arming holds one APDU.
    holdChanged_.wait(lock, [this] { return hold_ != Hold::Holding; });
}

void VpcdCard::serve(int socket)
{
    for (;;) {
        uint8_t header[2];
        if (!readAll(socket, header, 2)) {
            return;
        }
        const size_t length = (size_t(header[0]) << 8) | header[1];
        std::vector<uint8_t> request(length);
        if (length > 0 && !readAll(socket, request.data(), length)) {
            return;
        }
        if (length > 1) {
            // Called without mutex_, so isCardPresent() still answers while an APDU is held.
            passHold();
        }
        std::vector<uint8_t> answer;
        bool reply = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::shared_ptr<CardSim::SimulatedCard>& card = slot_.card();
            if (!card) {
                return;
            }
            if (length == 1) {
                switch (request[0]) {
                case kPowerOn:
                case kReset:
                    card->reset();
                    reply = false;
                    break;
                case kAtr:
                    answer = card->atr();
                    break;
                case kPowerOff:
                default:
                    reply = false;
                    break;
                }
            } else {
                answer = card->transmit(request).bytes();
                // Counted before the answer is sent, so whoever has received an answer finds it
                // included in apduCount().
                ++apdus_;
            }
        }
        if (reply && !sendMessage(socket, answer)) {
            return;
        }
    }
}

} // namespace PcscFixture
