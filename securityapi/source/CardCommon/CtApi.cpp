/*
 * Drives one terminal through a loaded CT-API library. The constructor checks its arguments and
 * loads the library, CtInit opens the terminal and sends a first command, and the CtData methods
 * trace a command and pass it to exchange, which calls the driver and takes the answer out of the
 * response buffer. The destructor closes a terminal that is still open before it unloads the
 * library. There is no lock, and all exchanges share the one response buffer, so calls on one
 * object must not overlap.
 */
#include "CardCommon/CtApi.h"

#include "CardCommon/CardApduTrace.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/DllLoaderException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PowerLowException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Messages/Messages.h"

#include <algorithm>
#include <atomic>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/CardCommon/CtApi"};
constexpr int32_t kCategoryCardReader = 6;
constexpr int32_t kLevelError = 2;
constexpr int32_t kLevelInfo = 8;
constexpr uint16_t kPowerLow = 0xF080;
// ISO 7816 instruction bytes whose command data can carry a PIN; traceCommand gives them a trace
// text of their own.
constexpr unsigned char kInsVerify = 0x20;
constexpr unsigned char kInsChangeReferenceData = 0x24;
constexpr unsigned char kInsResetRetryCounter = 0x2C;

// Every CT_init of the process, for the trace: a terminal opened again and
// again shows here.
std::atomic<int32_t> ctInitCounter{0};

} // namespace

CtApi::CtApi(const CallBackContainer& callbacks, const std::string& dllName, int32_t port,
             int32_t terminal)
    : callbacks_(callbacks)
{
    // Tested after the cut to 16 bits, because only those reach the driver: 65536 becomes 0 and is
    // refused just like 0.
    if (static_cast<uint16_t>(terminal) == 0) {
        raise<ParameterException>(kSource, MessageId::TerminalNumber0);
    }
    if (dllName.empty()) {
        raise<ParameterException>(kSource, MessageId::NameDynamicLinkLibraryDllEmpty);
    }
    trace("CtApi::CtApi", __LINE__, kLevelInfo, formatMessage(MessageId::CtApiLoadingDll, dllName));
    if (!dll_.load(dllName)) {
        trace("CtApi::CtApi", __LINE__, kLevelError,
              formatMessage(MessageId::CtApiErrorLoadingDll, dllName));
        throw DllLoaderException(formatMessage(MessageId::DynamicLinkLibraryCannotLoaded, dllName),
                                 dllName, __LINE__, kSource.text());
    }
    terminal_ = static_cast<uint16_t>(terminal);
    port_ = static_cast<uint16_t>(port);
    // Sized once, to the very length that exchange tells the driver it may fill.
    response_.assign(kResponseBufferSize, 0);
}

CtApi::~CtApi()
{
    // CT_close lives in the library, so it has to run before the unload. Inside a destructor the
    // call reaches this class's CtClose, even when a derived class overrides it.
    if (initialised_) {
        CtClose();
    }
    response_.clear();
    trace("CtApi::~CtApi", __LINE__, kLevelInfo, formatMessage(MessageId::CtApiUnloadingDll));
    if (dll_.unload()) {
        trace("CtApi::~CtApi", __LINE__, kLevelInfo, formatMessage(MessageId::CtApiDllUnloaded));
    } else {
        trace("CtApi::~CtApi", __LINE__, kLevelError,
              formatMessage(MessageId::CtApiErrorUnloadingDll));
    }
}

void CtApi::trace(const char* function, int32_t line, int32_t level, const std::string& text,
                  const ByteArray& data) const
{
    const CallBackContainer::TraceCallback callback = callbacks_.getTraceCallback();
    if (callback == nullptr) {
        return;
    }
    // The record only borrows the pointers to text and data. They hold until the callback returns,
    // so a callback that wants to keep them must copy.
    const CallBackContainer::TraceRecord record{kSource.text(),      line,        function,
                                                kCategoryCardReader, level,       data.get(),
                                                data.size(),         text.c_str()};
    callback(callbacks_.getContext(), record);
}

CardResponse CtApi::CtInit(const ByteArray& command)
{
    // Counted before the call, so failed attempts are in the number too.
    const int32_t count = ++ctInitCounter;
    trace("CtApi::CtInit", __LINE__, kLevelInfo,
          formatMessage(MessageId::CtApiCtInitCtApiDllCtInitTerminalPortInitcounter, terminal_,
                        port_, count));
    const int8_t code = dll_.ctInit(terminal_, port_);
    if (code != 0) {
        trace("CtApi::CtInit", __LINE__, kLevelError,
              formatMessage(MessageId::CtApiCtInitFailedReturnCode, code));
        throw CardReaderCommunicationException(
            formatMessage(MessageId::InitialisationMediumFailedPleaseCheckNoOther), __LINE__,
            kSource.text(), 0);
    }
    // Set before the first command goes out: CT_init has succeeded, so even when the command
    // throws, the destructor still closes the terminal.
    initialised_ = true;
    return CtData2Terminal(command, "CtApi::CtInit");
}

CardResponse CtApi::CtData(uint8_t destination, const ByteArray& command, const std::string& caller)
{
    static constexpr ExchangeTexts texts{MessageId::CtApiCtData,
                                         MessageId::CtApiCtDataFailedReturnCode,
                                         MessageId::CtApiCtDataResponseSad, "CtApi::CtData"};
    traceCommand(command, caller, texts, false);
    return exchange(destination, command, caller, texts);
}

CardResponse CtApi::CtData2Terminal(const ByteArray& command, const std::string& caller)
{
    return CtData(kDestinationTerminal, command, caller);
}

// Same exchange as CtData with the card as destination, but with its own texts and with the check
// for PIN commands switched on in the trace.
CardResponse CtApi::CtData2Card(const ByteArray& command, const std::string& caller)
{
    static constexpr ExchangeTexts texts{
        MessageId::CtApiCtData2Card, MessageId::CtApiCtData2CardFailedReturnCode,
        MessageId::CtApiCtData2CardResponseSad, "CtApi::CtData2Card"};
    traceCommand(command, caller, texts, true);
    return exchange(kDestinationCard, command, caller, texts);
}

void CtApi::traceCommand(const ByteArray& command, const std::string& caller,
                         const ExchangeTexts& texts, bool toCard) const
{
    // Byte 1 of an APDU is INS. A command shorter than two bytes counts as 0 and takes the
    // ordinary trace.
    const unsigned char ins = command.size() > 1 ? command.at(1) : 0;
    // Instruction bytes are judged only for card commands. For example 00 20 00 81 has INS 0x20
    // and is traced as "Verify Command", while 0x2C gets an empty label. Both branches pass the
    // bytes through CardApduTrace::visibleCommand, never the raw command.
    if (toCard &&
        (ins == kInsVerify || ins == kInsChangeReferenceData || ins == kInsResetRetryCounter)) {
        const char* kind = ins == kInsVerify                ? "Verify Command"
                           : ins == kInsChangeReferenceData ? "Change Pin Command"
                                                            : "";
        trace(texts.function, __LINE__, kLevelInfo,
              formatMessage(MessageId::CtApiCtData2CardCommandLengthIncompleteBecausePin,
                            static_cast<int64_t>(command.size()), caller, kind),
              CardApduTrace::visibleCommand(command));
        return;
    }
    trace(texts.function, __LINE__, kLevelInfo, formatMessage(texts.command, caller),
          CardApduTrace::visibleCommand(command));
}

CardResponse CtApi::exchange(uint8_t destination, const ByteArray& command,
                             const std::string& /*caller*/, const ExchangeTexts& texts)
{
    // The driver takes the command by a writable pointer; it gets a copy,
    // which is wiped with it when it holds a PIN.
    ByteArray buffer(command);
    // CT_data takes both addresses by pointer and may overwrite them, hence the local copies.
    // After the call sad tells who answered, and it goes into the response and the trace.
    uint8_t dad = destination;
    uint8_t sad = kSourceHost;
    // Goes in as the room in the buffer and comes back as the number of bytes written.
    uint16_t length = kResponseBufferSize;
    const int8_t code = dll_.ctData(terminal_, &dad, &sad, static_cast<uint16_t>(buffer.size()),
                                    buffer.get(), &length, response_.data());
    if (code != 0) {
        const std::string failure = formatMessage(texts.failed, code);
        trace(texts.function, __LINE__, kLevelError, failure);
        throw CardReaderCommunicationException(
            formatMessage(MessageId::SendingCommandCardReaderFailed, failure), __LINE__,
            kSource.text(), 0);
    }
    // Only what the driver wrote back counts, and never more than the buffer.
    const uint16_t received = std::min(length, kResponseBufferSize);
    // An answer that carries key material stays sensitive; the buffer keeps
    // nothing of any answer.
    const CardResponse response(response_.data(), received, sad,
                                CardApduTrace::hidesResponseData(command));
    // Done before the trace and the power check, so the exception below cannot leave the answer
    // behind in the buffer. From here on the answer is read from response alone.
    wipeMemory(response_.data(), received);
    trace(texts.function, __LINE__, kLevelInfo, formatMessage(texts.response, sad),
          CardApduTrace::visibleResponse(command, response.getBytes()));
    // Checked after the trace, so the answer that reports low power still shows there.
    if (response.getStatusWord() == kPowerLow) {
        raise<PowerLowException>(kSource, MessageId::CardReaderPowerSupplyTooLow);
    }
    return response;
}

void CtApi::CtClose()
{
    trace("CtApi::CtClose", __LINE__, kLevelInfo,
          formatMessage(MessageId::CtApiCtCloseTerminal, terminal_));
    const int8_t code = dll_.ctClose(terminal_);
    if (code == 0) {
        initialised_ = false;
        return;
    }
    // A refused close leaves initialised_ true, so the destructor tries once more.
    trace("CtApi::CtClose", __LINE__, kLevelError,
          formatMessage(MessageId::CtApiCtCloseFailedReturnCode, code));
}

} // namespace SecurityApi
