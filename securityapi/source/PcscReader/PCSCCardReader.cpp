/*
 * Opens, resets and closes the PC/SC connection of one reader and turns winscard return codes into
 * exceptions. initializeOnce loads the library and ctInit establishes the context; connect then
 * opens the card, reads its ATR and looks up the reader's features, while resetCard chooses
 * between these steps and a reconnect. The exclusive path calls winscard directly; the shared path
 * connects on a worker and leaves the finished connection to a card thread. A 0 in cardHandle_ or
 * context_ means the reader itself has nothing to close there.
 */
#include "PcscReader/PCSCCardReader.h"

#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "PcscReader/PcscReaderThreads.h"
#include "PcscReader/PcscTrace.h"
#include "PcscReader/ThreadFinisher.h"

#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/PcscReader/PCSCCardReader"};
// The SCARD macros differ in type and width between platforms, while return codes here are
// int32_t. Without the cast, 0x8010000C could stand as 2148532236 on one side of a comparison and
// as -2146435060 on the other.
constexpr int32_t kNoSmartcard = static_cast<int32_t>(SCARD_E_NO_SMARTCARD);
constexpr int32_t kRemovedCard = static_cast<int32_t>(SCARD_W_REMOVED_CARD);
constexpr int32_t kSharingViolation = static_cast<int32_t>(SCARD_E_SHARING_VIOLATION);
// Goes into the exception for a connect timeout and for a card in use; the other communication
// errors raised here carry 0.
constexpr int32_t kCodeTimeoutOrInUse = 2;

using PcscTrace::code;
using PcscTrace::kError;
using PcscTrace::kInfo;

// Covers an empty reader as well as a card pulled out after the connect. Callers test it apart
// from the general rc != 0 check, so that a missing card ends in InitMediaException and not in a
// communication error.
bool isNoCard(int32_t rc)
{
    return rc == kNoSmartcard || rc == kRemovedCard;
}

// The default argument is evaluated at each call, so the exception can report the line that raised
// and not one in this helper.
[[noreturn]] void raiseCommunication(std::string message, int32_t errorCode,
                                     SourceLine where = SourceLine::current())
{
    throw CardReaderCommunicationException(std::move(message), where.line(), kSource.text(),
                                           errorCode);
}

// Compares whole values, not single bits: T0 is 1, T1 is 2, and the combination 3 has a text of
// its own. Other values, such as 0, read as unknown.
std::string protocolName(uint32_t protocol)
{
    switch (protocol) {
    case SCARD_PROTOCOL_T0:
        return "T=0";
    case SCARD_PROTOCOL_T1:
        return "T=1";
    case SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1:
        return "T=0|T=1";
    default:
        return "unknown";
    }
}

std::string currentThreadIdentity()
{
    return pcscHex32(Thread::getCurrentThreadId());
}

} // namespace

// Loads nothing yet: winscardLib_ stays empty until initializeOnce. The setters carry the class
// name because virtual calls do not reach a derived class during construction.
// setCallBackContainer runs although the base already has the callbacks, since it also derives
// traceEnabled_.
PCSCCardReader::PCSCCardReader(const std::string& name, int16_t pinEntryMode,
                               const CallBackContainer& callbacks, const std::string& libraryPath)
    : AbstractCardReader(name, callbacks), receiveBuffer_(kReceiveCapacity, 0),
      libraryPath_(libraryPath)
{
    setPinEntryMode(pinEntryMode);
    PCSCCardReader::setSharedMode(false);
    PCSCCardReader::setCallBackContainer(callbacks);
}

// A reader that was never initialised has handle and context 0, so ctExit gets by without a
// winscardLib_.
PCSCCardReader::~PCSCCardReader()
{
    PCSCCardReader::ctExit();
}

// The flag spares the write only: callers have already built the text when this is entered.
void PCSCCardReader::trace(int32_t line, const char* function, int32_t level,
                           const std::string& text, const ByteArray* data) const
{
    if (traceEnabled_) {
        PcscTrace::write(getCallBackContainer(), line, function, level, text, data);
    }
}

// T=1 is offered in both cases; the flag only adds T=0. The mask is read at the next connect or
// reconnect, so an open connection is not changed here.
void PCSCCardReader::setProtocolT0Allowed(bool allowed)
{
    preferredProtocols_ = allowed ? (SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1) : SCARD_PROTOCOL_T1;
}

void PCSCCardReader::setSharedMode(bool shared)
{
    sharedMode_ = shared;
}

void PCSCCardReader::cancel()
{
    // From another thread: the guard keeps the context from being released
    // or replaced while the cancel uses it.
    const std::lock_guard<std::mutex> guard(contextGuard_);
    // There is nothing to cancel before initializeOnce, after ctExit, or once a thread has taken
    // over the context.
    if (context_ != 0 && winscardLib_) {
        winscardLib_->SCardCancel(context_);
    }
}

void PCSCCardReader::setContext(SCARDCONTEXT context)
{
    const std::lock_guard<std::mutex> guard(contextGuard_);
    context_ = context;
}

void PCSCCardReader::setCallBackContainer(const CallBackContainer& callbacks)
{
    AbstractCardReader::setCallBackContainer(callbacks);
    traceEnabled_ = callbacks.getTraceCallback() != nullptr;
}

// features_ has 0x0B entries, so the highest tag of the enum, 0x0A, is its last index. A new
// feature with a larger tag needs a larger array as well.
uint32_t PCSCCardReader::featureCode(Feature feature) const
{
    return features_[feature];
}

void PCSCCardReader::setFeature(Feature feature, uint32_t code)
{
    features_[feature] = code;
}

// The reported length is capped at the buffer size: 33 yields 33 bytes, 300 yields 265.
ByteArray PCSCCardReader::receivedBytes(uint32_t length) const
{
    return ByteArray(receiveBuffer_.data(), std::min<uint32_t>(length, kReceiveCapacity));
}

// Needs winscardLib_, which initializeOnce creates. Closing first keeps a repeated call from
// leaking the old context. It also clears the initialised flag, so after a failure below the next
// resetCard starts again from initializeOnce.
void PCSCCardReader::ctInit()
{
    ctExit();
    trace(__LINE__, "PCSCCardReader::CtInit", kInfo,
          "PCSCCardReader::CtInit: SCardEstablishContext.");
    SCARDCONTEXT context = 0;
    const int32_t rc =
        winscardLib_->SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
    setContext(rc == 0 ? context : 0);
    if (rc != 0) {
        const std::string errorText = winscardLib_->getErrorText(rc);
        trace(__LINE__, "PCSCCardReader::CtInit", kError,
              PcscTrace::text(MessageId::SCardEstablishContextFailedReturnCodeText, code(rc),
                              errorText));
        raiseCommunication(formatMessage(MessageId::ConnectingPcscSystemFailedError, errorText), 0);
    }
    setInitialised(true);
}

bool PCSCCardReader::handOverCardThread(bool close)
{
    // False tells the caller that the reader still has to close whatever it holds.
    if (!cardReaderThread_) {
        return false;
    }
    // stop leaves the connection open for a reconnect, stopAndClose asks the thread to close it.
    // Even stop can return true, namely when the thread had already found the card gone.
    const bool threadCloses = close ? cardReaderThread_->stopAndClose() : cardReaderThread_->stop();
    ThreadFinisher::finish(cardReaderThread_);
    if (threadCloses) {
        // The thread closes handle and context itself: the reader forgets
        // them, so that nobody closes them a second time.
        cardHandle_ = 0;
        setContext(0);
        // Kept so that awaitClosingThread can hold back the next connect until this thread has
        // disconnected.
        closingThread_ = cardReaderThread_;
    }
    cardReaderThread_ = nullptr;
    return threadCloses;
}

// May run repeatedly, which ctInit relies on: a handle or context of 0 skips its step. The card
// thread is dealt with first because it works with the same handle; if it closes the connection
// itself, both blocks below find 0. Otherwise the card is disconnected before the context it
// belongs to is released.
void PCSCCardReader::ctExit()
{
    constexpr const char* kFunction = "PCSCCardReader::ctExit";
    handOverCardThread(true);
    if (cardHandle_ != 0) {
        trace(__LINE__, kFunction, kInfo, "PCSCCardReader::ctExit: SCardDisconnect");
        const int32_t rc = winscardLib_->SCardDisconnect(cardHandle_, SCARD_RESET_CARD);
        // Cleared whatever the result: a failed disconnect is traced, not tried again, and does
        // not stop the release of the context.
        cardHandle_ = 0;
        if (rc != 0) {
            trace(__LINE__, kFunction, kError,
                  PcscTrace::text(MessageId::SCardDisconnectFailedReturnCode, code(rc),
                                  winscardLib_->getErrorText(rc)));
        }
    }
    if (context_ != 0) {
        trace(__LINE__, kFunction, kInfo, "PCSCCardReader::ctExit: SCardReleaseContext.");
        int32_t rc = 0;
        {
            // A cancel from another thread never meets a released context.
            const std::lock_guard<std::mutex> guard(contextGuard_);
            rc = winscardLib_->SCardReleaseContext(context_);
            // Written directly because setContext would lock contextGuard_ again, and one thread
            // must not lock a std::mutex twice.
            context_ = 0;
        }
        if (rc != 0) {
            trace(__LINE__, kFunction, kError,
                  PcscTrace::text(MessageId::SCardReleaseContextFailedReturnCodeText, code(rc),
                                  winscardLib_->getErrorText(rc)));
        }
    }
    setInitialised(false);
    for (Feature f : {VerifyPinStart, VerifyPinFinish, ModifyPinStart, ModifyPinFinish,
                      GetKeyPressed, VerifyPinDirect, ModifyPinDirect, MctReaderDirect}) {
        // 0 reads as absent, so a code learned over the old connection is not used before
        // detectFunctionalUnits finds it again.
        features_[f] = 0;
    }
}

std::string PCSCCardReader::threadLogPrefix() const
{
    return "Current Thread " + currentThreadIdentity();
}

// Accompanies a shared connect or reconnect. connect and reconnectToCard match each start with a
// stop, on success and in their catch blocks.
void PCSCCardReader::startTimeoutThread()
{
    timeoutThread_ = makeHeapObject<TimeoutThread>(getLogger(), winscardLib_, context_);
    timeoutThread_->start();
    logDebug(threadLogPrefix() + " started TimeoutThread " +
             WinscardLib::identityOf(timeoutThread_.get()) + " " +
             pcscThreadIdText(*timeoutThread_) + ".");
}

// Does nothing without a thread, so the catch blocks can call it in exclusive mode or after an
// earlier stop.
void PCSCCardReader::stopTimeoutThread()
{
    if (timeoutThread_) {
        timeoutThread_->stop();
        ThreadFinisher::finish(timeoutThread_);
        timeoutThread_ = nullptr;
    }
}

// Passes on context and handle as they are now, so it must follow a successful connect or
// reconnect. From here on the reader has to go through handOverCardThread before it touches the
// connection itself.
void PCSCCardReader::startCardReaderThread()
{
    cardReaderThread_ =
        makeHeapObject<CardReaderThread>(getLogger(), winscardLib_, context_, cardHandle_);
    cardReaderThread_->start();
    logDebug(threadLogPrefix() + " started CardReaderThread " +
             WinscardLib::identityOf(cardReaderThread_.get()) + " " +
             pcscThreadIdText(*cardReaderThread_) + ".");
}

// Used when a ConnectThread has not answered within 3000 ms and may still be working with the
// context. Once the reader has forgotten it, ctExit cannot release it under the running call, and
// the cleared flag makes resetCard set up a new context through initializeOnce.
void PCSCCardReader::abandonConnection()
{
    // The abandoned thread closes both when its call returns.
    setContext(0);
    cardHandle_ = 0;
    setInitialised(false);
}

void PCSCCardReader::awaitClosingThread()
{
    // The old card thread disconnects with a reset. pcscd resets the card
    // for every handle on the reader: a new connection made while that
    // reset is still under way finds its card reset (or its protocol gone)
    // at its first command. So the new connection waits for our own old
    // one to be closed, no longer than a connect may take.
    if (closingThread_) {
        // The outcome of the wait is not looked at: after 3000 ms at the latest the connect goes
        // ahead.
        closingThread_->awaitClosed(kConnectWaitMs);
        closingThread_ = nullptr;
    }
}

void PCSCCardReader::raiseConnectTimeout()
{
    raiseCommunication(formatMessage(MessageId::ConnectingChipcardFailedError, "connect timeout"),
                       kCodeTimeoutOrInUse);
}

// Opens the card by one of two routes, judges the return code, then asks SCardStatusA for the ATR
// over the new handle. It needs the context from ctInit. The return code is sorted twice because
// the card can still be pulled out between the two calls.
ByteArray PCSCCardReader::connectToCard()
{
    constexpr const char* kFunction = "PCSCCardReader::connectToCard";
    const std::string name = getName();
    trace(__LINE__, kFunction, kInfo, PcscTrace::text(MessageId::SCardConnectReader, name));
    const DWORD shareMode = sharedMode_ ? SCARD_SHARE_SHARED : SCARD_SHARE_EXCLUSIVE;
    awaitClosingThread();
    int32_t rc = 0;
    if (sharedMode_) {
        // The handle is 0 as there is no connection yet; reconnectToCard passes the existing one.
        auto thread = makeHeapObject<ConnectThread>(getLogger(), winscardLib_, context_, name, 0,
                                                    shareMode, preferredProtocols_);
        thread->start();
        logDebug(threadLogPrefix() + " started ConnectThread " +
                 WinscardLib::identityOf(thread.get()) + " " + pcscThreadIdText(*thread) +
                 " for connect.");
        SCARDHANDLE handle = 0;
        uint32_t protocol = 0;
        const bool processed = thread->waitForProcessed(rc, &handle, protocol, kConnectWaitMs);
        ThreadFinisher::finish(thread);
        if (!processed) {
            // Must come before the exception, or later cleanup would release a context that the
            // late thread still uses.
            abandonConnection();
            raiseConnectTimeout();
        }
        // A failed connect leaves 0, which sends a later resetCard to connect and not to
        // reconnectToCard.
        cardHandle_ = rc == 0 ? handle : 0;
        activeProtocol_ = protocol;
    } else {
        SCARDHANDLE handle = 0;
        // DWORD is wider than uint32_t on some PC/SC platforms, so winscard fills a local that is
        // narrowed afterwards. The call below runs on the caller's thread without the 3000 ms
        // limit.
        DWORD protocol = 0;
        rc = winscardLib_->SCardConnectA(context_, name.c_str(), shareMode, preferredProtocols_,
                                         &handle, &protocol);
        cardHandle_ = rc == 0 ? handle : 0;
        activeProtocol_ = static_cast<uint32_t>(protocol);
    }
    const std::string errorText = winscardLib_->getErrorText(rc);
    if (isNoCard(rc)) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardConnectNoChipcardInsertedReturnCode, code(rc),
                              errorText));
        raise<InitMediaException>(kSource, MessageId::SCardConnectNoChipcardInserted);
    }
    if (rc == kSharingViolation) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardConnectSharingViolationReturncode, code(rc),
                              errorText));
        raiseCommunication(formatMessage(MessageId::ErrorConnectingChipcardSharingViolationError,
                                         name + " in use"),
                           kCodeTimeoutOrInUse);
    }
    if (rc != 0) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardConnectFailedReturnCode, code(rc), errorText));
        raiseCommunication(formatMessage(MessageId::ConnectingChipcardFailedError, errorText), 0);
    }
    trace(__LINE__, kFunction, kInfo,
          PcscTrace::text(MessageId::UsedChipcardProtocol, protocolName(activeProtocol_)));

    char readerName[kReceiveCapacity];
    // Both lengths go in as buffer capacity and come back as the size of the data. An ATR has at
    // most 33 bytes, so 265 are enough.
    DWORD readerLength = sizeof readerName;
    DWORD protocol = activeProtocol_;
    DWORD atrLength = kReceiveCapacity;
    rc = winscardLib_->SCardStatusA(cardHandle_, readerName, &readerLength, nullptr, &protocol,
                                    receiveBuffer_.data(), &atrLength);
    const std::string statusText = winscardLib_->getErrorText(rc);
    if (isNoCard(rc)) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardStatusNoChipcardInsertedReturnCode, code(rc),
                              statusText));
        raise<InitMediaException>(kSource, MessageId::SCardConnectNoChipcardInserted);
    }
    if (rc == kSharingViolation) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardStatusSharingViolationReturnCode, code(rc),
                              statusText));
        raiseCommunication(
            formatMessage(MessageId::ErrorConnectingChipcardSharingViolationError, statusText),
            kCodeTimeoutOrInUse);
    }
    if (rc != 0) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardStatusFailedReturnCode, code(rc), statusText));
        raiseCommunication(formatMessage(MessageId::ConnectingChipcardFailedError, statusText), 0);
    }
    // The protocol reported with the status replaces the one noted at the connect.
    activeProtocol_ = static_cast<uint32_t>(protocol);
    ByteArray atr;
    if (atrLength > 0) {
        atr = receivedBytes(static_cast<uint32_t>(atrLength));
        trace(__LINE__, kFunction, kInfo, "ATR: ", &atr);
    }
    return atr;
}

// Resets the card over the existing handle. The card thread is stopped first so that it does not
// use the handle meanwhile, and in shared mode a new one takes over afterwards. Feature codes stay
// valid for this path because ctExit does not run, so detectFunctionalUnits is not repeated.
void PCSCCardReader::reconnectToCard()
{
    constexpr const char* kFunction = "PCSCCardReader::reconnectToCard";
    if (cardHandle_ == 0) {
        return;
    }
    if (handOverCardThread(false)) {
        // The card thread found the card gone before it was stopped and
        // closed the connection: a reset starts over with a new one.
        ctInit();
        connect();
        return;
    }
    const DWORD shareMode = sharedMode_ ? SCARD_SHARE_SHARED : SCARD_SHARE_EXCLUSIVE;
    try {
        if (sharedMode_) {
            // Started inside the try, so that a failure in any later step also stops it.
            startTimeoutThread();
        }
        trace(__LINE__, kFunction, kInfo, "SCardReconnect ");
        int32_t rc = 0;
        if (sharedMode_) {
            auto thread =
                makeHeapObject<ConnectThread>(getLogger(), winscardLib_, context_, "", cardHandle_,
                                              shareMode, preferredProtocols_);
            thread->start();
            logDebug(threadLogPrefix() + " started ConnectThread " +
                     WinscardLib::identityOf(thread.get()) + " " + pcscThreadIdText(*thread) +
                     " for reconnect.");
            uint32_t protocol = 0;
            const bool processed = thread->waitForProcessed(rc, nullptr, protocol, kConnectWaitMs);
            ThreadFinisher::finish(thread);
            if (!processed) {
                abandonConnection();
                raiseConnectTimeout();
            }
            activeProtocol_ = protocol;
            if (rc != 0) {
                // The thread disconnected the handle after its failure; a
                // handle kept here would be closed a second time later.
                cardHandle_ = 0;
            }
        } else {
            DWORD protocol = 0;
            // SCARD_RESET_CARD is what makes this a reset of the card and not merely a renewed
            // agreement on mode and protocol.
            rc = winscardLib_->SCardReconnect(cardHandle_, shareMode, preferredProtocols_,
                                              SCARD_RESET_CARD, &protocol);
            activeProtocol_ = static_cast<uint32_t>(protocol);
        }
        const std::string errorText = winscardLib_->getErrorText(rc);
        if (rc == kSharingViolation) {
            trace(__LINE__, kFunction, kError,
                  PcscTrace::text(MessageId::SCardReconnectSharingViolationReturnCode, code(rc),
                                  errorText));
            raiseCommunication(
                formatMessage(MessageId::ErrorConnectingChipcardSharingViolationError, errorText),
                kCodeTimeoutOrInUse);
        }
        if (isNoCard(rc)) {
            trace(__LINE__, kFunction, kError,
                  PcscTrace::text(MessageId::SCardReconnectNoChipcardInsertedReturnCode, code(rc),
                                  errorText));
            raise<InitMediaException>(kSource, MessageId::SCardTransmitNoChipcardInserted);
        }
        if (rc != 0) {
            trace(__LINE__, kFunction, kError,
                  PcscTrace::text(MessageId::SCardReconnectFailedReturnCode, code(rc), errorText));
            raiseCommunication(formatMessage(MessageId::TransmissionCommandChipcardFailed), 0);
        }
        trace(__LINE__, kFunction, kInfo,
              PcscTrace::text(MessageId::UsedChipcardProtocol, protocolName(activeProtocol_)));
        if (sharedMode_) {
            stopTimeoutThread();
            if (cardHandle_ != 0) {
                startCardReaderThread();
            }
        }
    } catch (...) {
        stopTimeoutThread();
        throw;
    }
}

// In shared mode the order matters: the timeout thread covers the connect and ends before the card
// thread starts, and only then are the features looked up. That lookup sends card commands, which
// travel through the card thread in shared mode, so the thread has to be running by then.
ByteArray PCSCCardReader::connect()
{
    if (cardReaderThread_) {
        // The old card thread releases the context with the card, so the
        // new connection needs a context of its own (ctInit closes what
        // the thread left to the reader).
        handOverCardThread(true);
        ctInit();
    }
    try {
        if (sharedMode_) {
            startTimeoutThread();
        }
        ByteArray atr = connectToCard();
        if (sharedMode_) {
            stopTimeoutThread();
            if (cardHandle_ != 0) {
                startCardReaderThread();
            }
        }
        detectFunctionalUnits();
        return atr;
    } catch (...) {
        stopTimeoutThread();
        throw;
    }
}

bool PCSCCardReader::initializeOnce()
{
    if (!winscardLib_) {
        // Loading happens before the lock is taken, so a cancel from another thread waits only for
        // the assignment.
        auto library = makeHeapObject<WinscardLib>(getLogger(), libraryPath_);
        const std::lock_guard<std::mutex> guard(contextGuard_);
        winscardLib_ = std::move(library);
    }
    if (!winscardLib_->isLoaded()) {
        raiseCommunication(formatMessage(MessageId::ConnectingPcscSystemFailed), 0);
    }
    ctInit();
    evaluateCardReader();
    return isInitialised();
}

// initializeOnce calls back into this method, but only after ctInit has set the initialised flag,
// so the recursion ends one level down.
void PCSCCardReader::evaluateCardReader()
{
    if (!isInitialised()) {
        initializeOnce();
    }
    try {
        // A communication error here is dropped, as an undetermined manufacturer does not prevent
        // use of the reader. Errors from initializeOnce above still reach the caller.
        detectCardReaderManufacturer();
    } catch (const CardReaderCommunicationException&) {
    }
}

// An uninitialised reader only gets its library and context here; the card is connected by a later
// call. With an open handle the card is reset in place, without one a new connection is made.
void PCSCCardReader::resetCard()
{
    if (!isInitialised()) {
        initializeOnce();
    } else if (cardHandle_ != 0) {
        reconnectToCard();
    } else {
        connect();
    }
}

} // namespace SecurityApi
