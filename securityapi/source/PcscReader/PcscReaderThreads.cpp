/*
 * Runs the PC/SC calls that may block on threads of their own, so that callers can wait with a
 * time limit. One thread connects or reconnects a card; another then serves a connected card,
 * sending the commands posted to it and polling the card's status when idle; a third is a plain
 * timer that can be stopped early. Each guards its shared state with a monitor and makes its card
 * traffic outside it. Flags set under the monitor settle whether the thread or its caller has to
 * close the card handle and context.
 */
#include "PcscReader/PcscReaderThreads.h"

#include "CardCommon/CardApduTrace.h"
#include "Common/Threads/MutexLock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace SecurityApi {

namespace {

using Clock = std::chrono::steady_clock;

// How long the card thread looks for the caller's next command after an
// answer before it sleeps on its monitor: covers the caller's own wake-up
// and its work between two APDUs, and is short enough to cost nothing
// noticeable when no command follows. The look yields the processor
// between turns, so that on a busy machine it does not keep the caller it
// waits for from running.
constexpr std::chrono::microseconds kHandOverWindow{200};

// Waits on the held monitor until `done` or the deadline; a notification
// may be stale, so the condition decides, not the wake-up. True when the
// wait ended by a notification before the deadline.
template <class Done> bool waitUntil(Mutex& monitor, Clock::time_point deadline, Done done)
{
    // The condition is tested before the first wait, so an event that came before this call is not
    // missed.
    bool notified = false;
    while (!done()) {
        const auto now = Clock::now();
        if (now >= deadline) {
            break;
        }
        // Rounded up, since 0.4 ms left would otherwise become a wait of 0 and the loop would spin
        // until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        if (monitor.waitFor(static_cast<uint32_t>(left))) {
            notified = true;
        }
    }
    return notified;
}

} // namespace

// Shows the low 32 bits only, so a wider handle appears cut. Callers cast a signed return code to
// 32 bits first: -1 reads 0xFFFFFFFF. The text needs 11 of the 16 bytes, terminator included.
std::string pcscHex32(uint64_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value & 0xFFFFFFFFu));
    return text;
}

std::string pcscThreadIdText(Thread& thread)
{
    const std::optional<uint32_t> id = thread.getThreadId();
    if (!id) {
        return "[???]";
    }
    char text[16];
    std::snprintf(text, sizeof text, "[%08X]", *id);
    return text;
}

// --- TimeoutThread ---

PCSCCardReader::TimeoutThread::TimeoutThread(HeapObjectPtr<Logger> logger,
                                             HeapObjectPtr<WinscardLib> lib, SCARDCONTEXT context)
    : lib_(std::move(lib)), context_(context), monitor_(Mutex::create())
{
    setLogger(std::move(logger));
}

PCSCCardReader::TimeoutThread::~TimeoutThread()
{
    logDebug("TimeoutThread " + WinscardLib::identityOf(this) + " " + pcscThreadIdText(*this) +
             " destructed.");
}

void PCSCCardReader::TimeoutThread::stop()
{
    {
        MutexLock lock(monitor_);
        stopRequested_ = true;
        monitor_->notify();
    }
    logDebug("TimeoutThread stop signaled.");
}

void PCSCCardReader::TimeoutThread::run()
{
    logDebug("TimeoutThread started.");
    {
        MutexLock lock(monitor_);
        // Ends at the time limit or at stop(), whichever comes first. A stop signaled before the
        // thread got here ends the wait at once, because the flag is kept.
        waitUntil(*monitor_, Clock::now() + std::chrono::milliseconds(kConnectWaitMs),
                  [this] { return stopRequested_; });
    }
    logDebug("TimeoutThread  finished.");
}

// --- CardReaderThread ---

PCSCCardReader::CardReaderThread::CardReaderThread(HeapObjectPtr<Logger> logger,
                                                   HeapObjectPtr<WinscardLib> lib,
                                                   SCARDCONTEXT context, SCARDHANDLE cardHandle)
    : lib_(std::move(lib)), context_(context), cardHandle_(cardHandle), monitor_(Mutex::create())
{
    setLogger(std::move(logger));
}

PCSCCardReader::CardReaderThread::~CardReaderThread()
{
    logDebug("CardReaderThread " + WinscardLib::identityOf(this) + " " + pcscThreadIdText(*this) +
             " destructed.");
}

std::string PCSCCardReader::CardReaderThread::idText()
{
    return pcscThreadIdText(*this);
}

// Asks the thread to end and to close the connection. The result tells who closes: false means
// that the thread had already decided to leave the connection open. It is taken under the same
// lock as the request, so the decision cannot fall in between.
bool PCSCCardReader::CardReaderThread::stopAndClose()
{
    bool closes = false;
    {
        MutexLock lock(monitor_);
        stopRequested_ = true;
        closeRequested_ = true;
        closes = threadCloses();
        monitor_->notify();
    }
    logDebug("CardReaderThread " + idText() + " stop & close signaled.");
    return closes;
}

// Ends the thread without asking it to close. The result can still be true, when a close was
// requested earlier or the thread has already decided to close after a card loss; the caller must
// then leave handle and context alone.
bool PCSCCardReader::CardReaderThread::stop()
{
    bool closes = false;
    {
        MutexLock lock(monitor_);
        stopRequested_ = true;
        if (!decided_) {
            // A card loss the thread finds from now on leaves the
            // connection open: it belongs to the caller again.
            handedBack_ = true;
        }
        closes = threadCloses();
        monitor_->notify();
    }
    logDebug("CardReaderThread " + idText() + " stop signaled.");
    return closes;
}

// Needs the monitor held. Example: a lost card alone gives true; if stop() comes before the
// decision, handedBack_ turns that into false; if it comes after, closes_ stays true.
bool PCSCCardReader::CardReaderThread::threadCloses() const
{
    // Before the decision a close request decides it; after it, the
    // decision stands.
    return decided_ ? closes_ : closeRequested_ || (cardLost_ && !handedBack_);
}

// Fixes the answer once, under the monitor. From here on stop() and stopAndClose() report this
// result and can no longer change it.
bool PCSCCardReader::CardReaderThread::decideClose()
{
    MutexLock lock(monitor_);
    closes_ = threadCloses();
    decided_ = true;
    return closes_;
}

// True means that the thread no longer touches handle and context, not that it closed them:
// closed_ is set on both paths. Whether they were closed is what stop() or stopAndClose()
// returned.
bool PCSCCardReader::CardReaderThread::awaitClosed(uint32_t waitMs)
{
    MutexLock lock(monitor_);
    waitUntil(*monitor_, Clock::now() + std::chrono::milliseconds(waitMs),
              [this] { return closed_; });
    return closed_;
}

bool PCSCCardReader::CardReaderThread::isStopRequested()
{
    MutexLock lock(monitor_);
    return stopRequested_;
}

PCSCCardReader::CardReaderThread::Outcome
PCSCCardReader::CardReaderThread::sCardTransmit(const SCARD_IO_REQUEST* pci,
                                                const ByteArray& command)
{
    const std::string id = idText();
    logDebug("CardReaderThread " + id + " sCardTransmit triggered...");
    Outcome outcome;
    std::string line;
    {
        MutexLock lock(monitor_);
        if (!stopRequested_) {
            // pendingRequest_ is the request itself, guarded by the monitor; requestPosted_ is
            // only a hint that the card thread can read without locking. The pointer pci is stored
            // as it is, so its target must stay valid until the transmission ends, which after a
            // stop can be later than this method's return.
            pendingRequest_ = Request{command, pci};
            requestPosted_.store(true, std::memory_order_release);
            // Removes the previous answer, so that it cannot be taken for the answer to this
            // command.
            response_ = ByteArray();
            monitor_->notify();
            // Woken both by the answer and by a stop; several requesters
            // never meet here, the reader is used by one caller at a time.
            while (pendingRequest_ && !stopRequested_) {
                monitor_->wait();
            }
            if (!cardLost_) {
                outcome.processed = true;
                // An answer counts as processed even if the transmit itself failed; the caller has
                // to check the return code as well.
                outcome.returnCode = lastReturnCode_;
                outcome.response.moveFrom(response_);
                line = "CardReaderThread " + id + ": sCardTransmit processed.";
            }
        }
        if (!outcome.processed) {
            // The status poll found the card gone, either earlier or while this request was
            // waiting. The caller gets the return code of that poll.
            if (cardLost_) {
                outcome.returnCode = lastReturnCode_;
                line =
                    "CardReaderThread " + id + ": sCardTransmit aborted  with previous error (2).";
            } else {
                line = "CardReaderThread " + id + ": sCardTransmit timed out (2).";
            }
        }
        // Withdraws the request on each path, so nothing stays posted after this method has
        // returned.
        pendingRequest_.reset();
        requestPosted_.store(false, std::memory_order_relaxed);
    }
    logDebug(line);
    return outcome;
}

// Spins on the hint without the monitor, so the caller can post meanwhile. The result is not
// reported, as run() checks pendingRequest_ under the lock anyway. A stop does not set the hint
// and is noticed only when the window is over.
void PCSCCardReader::CardReaderThread::awaitNextRequestBriefly() const
{
    const auto end = Clock::now() + kHandOverWindow;
    while (!requestPosted_.load(std::memory_order_acquire) && Clock::now() < end) {
        std::this_thread::yield();
    }
}

void PCSCCardReader::CardReaderThread::run()
{
    logDebug("CardReaderThread started.");
    bool answered = false;
    for (;;) {
        // Only an answer makes a quick follow-up likely; after a status poll the thread goes
        // straight to its monitor.
        if (answered) {
            awaitNextRequestBriefly();
        }
        std::optional<Request> request;
        bool idle = false;
        {
            MutexLock lock(monitor_);
            if (stopRequested_) {
                break;
            }
            if (!pendingRequest_) {
                // Idle when the whole period passed without a request or a
                // stop; a stale wake-up just shortens nothing.
                const auto deadline = Clock::now() + std::chrono::milliseconds(kKeepAliveMs);
                waitUntil(*monitor_, deadline,
                          [this] { return pendingRequest_.has_value() || stopRequested_; });
                idle = !pendingRequest_ && !stopRequested_;
            }
            // A stop takes precedence over a request posted at the same time, which is then not
            // sent.
            if (stopRequested_) {
                break;
            }
            // Works on a copy and leaves pendingRequest_ set, because the requester waits until it
            // is empty. The monitor is released before the card call, so stop() does not have to
            // wait for a slow card.
            request = pendingRequest_;
        }
        answered = request.has_value();
        if (request) {
            logDebug("CardReaderThread: sCardTransmit...");
            unsigned char buffer[kReceiveCapacity];
            DWORD length = sizeof buffer;
            const int32_t rc =
                lib_->SCardTransmit(cardHandle_, request->pci, request->command.get(),
                                    request->command.size(), nullptr, buffer, &length);
            logDebug("CardReaderThread: sCardTransmit finished rc=" + pcscHex32(uint32_t(rc)) +
                     ".");
            // An answer that carries key material stays sensitive and leaves
            // nothing behind in the buffer.
            const uint32_t received = rc == 0 ? std::min<uint32_t>(length, sizeof buffer) : 0;
            ByteArray answer(buffer, received, CardApduTrace::hidesResponseData(request->command));
            wipeMemory(buffer, received);
            // Return code, answer and the cleared request change under one lock, so a requester
            // that finds its request gone also finds the matching answer.
            MutexLock lock(monitor_);
            lastReturnCode_ = rc;
            response_.moveFrom(answer);
            pendingRequest_.reset();
            requestPosted_.store(false, std::memory_order_relaxed);
            monitor_->notify();
        } else if (idle) {
            logDebug("CardReaderThread: keepAlive: sCardStatus...");
            char name[kReceiveCapacity];
            DWORD nameLength = sizeof name;
            DWORD protocol = 0;
            unsigned char atr[kReceiveCapacity];
            DWORD atrLength = sizeof atr;
            const int32_t rc = lib_->SCardStatusA(cardHandle_, name, &nameLength, nullptr,
                                                  &protocol, atr, &atrLength);
            logDebug("CardReaderThread: keepAlive: sCardStatus finished rc=" +
                     pcscHex32(uint32_t(rc)) + ".");
            if (rc != 0) {
                MutexLock lock(monitor_);
                lastReturnCode_ = rc;
                // The thread stops itself: the next turn of the loop sees the flag and leaves. The
                // notification wakes a requester that posted during the poll, whose command will
                // not be sent.
                stopRequested_ = true;
                cardLost_ = true;
                monitor_->notify();
            }
        }
    }
    // Decided before the first close call, so a caller that stops the thread during the calls
    // below learns that they are under way. The handle goes before the context it was opened in.
    if (decideClose()) {
        if (cardHandle_ != 0) {
            logDebug("CardReaderThread: sCardDisconnect...");
            const int32_t rc = lib_->SCardDisconnect(cardHandle_, SCARD_RESET_CARD);
            cardHandle_ = 0;
            logDebug("CardReaderThread: sCardDisconnect finished rc=" + pcscHex32(uint32_t(rc)) +
                     ".");
        }
        if (context_ != 0) {
            logDebug("CardReaderThread: sCardReleaseContext...");
            const int32_t rc = lib_->SCardReleaseContext(context_);
            context_ = 0;
            logDebug("CardReaderThread: sCardReleaseContext finished rc=" +
                     pcscHex32(uint32_t(rc)) + ".");
        }
    }
    {
        // Set whether or not anything was closed, as the last change to shared state; it releases
        // a caller in awaitClosed().
        MutexLock lock(monitor_);
        closed_ = true;
        monitor_->notify();
    }
    logDebug("CardReaderThread finished.");
}

// --- ConnectThread ---

PCSCCardReader::ConnectThread::ConnectThread(HeapObjectPtr<Logger> logger,
                                             HeapObjectPtr<WinscardLib> lib, SCARDCONTEXT context,
                                             std::string readerName, SCARDHANDLE cardHandle,
                                             DWORD shareMode, DWORD preferredProtocols)
    : lib_(std::move(lib)), context_(context), readerName_(std::move(readerName)),
      shareMode_(shareMode), preferredProtocols_(preferredProtocols), cardHandle_(cardHandle),
      monitor_(Mutex::create())
{
    setLogger(std::move(logger));
}

PCSCCardReader::ConnectThread::~ConnectThread()
{
    logDebug("ConnectThread " + WinscardLib::identityOf(this) + " " + pcscThreadIdText(*this) +
             " destructed.");
}

bool PCSCCardReader::ConnectThread::isAbandoned()
{
    MutexLock lock(monitor_);
    return abandoned_;
}

// True means that the attempt has ended, not that it succeeded: returnCode tells that, and the
// handle is 0 after a failure. On a timeout the outputs stay untouched, and handle and context
// pass to the thread, which closes them. cardHandle may be null if the caller does not need it.
bool PCSCCardReader::ConnectThread::waitForProcessed(int32_t& returnCode, SCARDHANDLE* cardHandle,
                                                     uint32_t& activeProtocol, uint32_t waitMs)
{
    const std::string id = pcscThreadIdText(*this);
    logDebug("ConnectThread " + id + " waitForProcessed...");
    MutexLock lock(monitor_);
    // Loops with the time left: one early wake-up must not abandon a
    // connect that is about to succeed.
    waitUntil(*monitor_, Clock::now() + std::chrono::milliseconds(waitMs),
              [this] { return processed_; });
    if (processed_) {
        returnCode = returnCode_;
        if (cardHandle != nullptr) {
            *cardHandle = cardHandle_;
        }
        activeProtocol = static_cast<uint32_t>(activeProtocol_);
    } else {
        // Set under the same lock that showed processed_ as false. run() tests it under that lock
        // before it reports, so an attempt ends either abandoned or processed, not both.
        abandoned_ = true;
    }
    logDebug("ConnectThread " + id +
             " waitForProcessed finished with processed = " + (processed_ ? "1" : "0"));
    return processed_;
}

// A handle given at construction selects a reconnect, 0 a new connection. Both paths then open a
// transaction and query the status, and the attempt succeeds only if each step returns 0.
void PCSCCardReader::ConnectThread::run()
{
    const bool reconnect = cardHandle_ != 0;
    logDebug(std::string("ConnectThread started for ") + (reconnect ? "reconnect" : "connect"));
    if (!reconnect) {
        SCARDHANDLE handle = 0;
        DWORD protocol = 0;
        const int32_t rc = lib_->SCardConnectA(context_, readerName_.c_str(), shareMode_,
                                               preferredProtocols_, &handle, &protocol);
        MutexLock lock(monitor_);
        returnCode_ = rc;
        // The handle is kept only after success, so a failed connect leaves 0 and the cleanup
        // below has nothing to disconnect.
        cardHandle_ = rc == 0 ? handle : 0;
        activeProtocol_ = protocol;
        logDebug("ConnectThread: sCardConnect finished rc=" + pcscHex32(uint32_t(rc)) +
                 ", hCard=" + pcscHex32(uint64_t(cardHandle_)));
    } else {
        // A successful earlier attempt left its transaction open, so it is ended before the
        // reconnect. The result is ignored, since there may be none to end.
        lib_->SCardEndTransaction(cardHandle_, SCARD_LEAVE_CARD);
        DWORD protocol = 0;
        const int32_t rc = lib_->SCardReconnect(cardHandle_, shareMode_, preferredProtocols_,
                                                SCARD_RESET_CARD, &protocol);
        MutexLock lock(monitor_);
        returnCode_ = rc;
        activeProtocol_ = protocol;
        logDebug("ConnectThread: sCardReconnect finished rc=" + pcscHex32(uint32_t(rc)) +
                 ", hCard=" + pcscHex32(uint64_t(cardHandle_)));
    }
    bool ok = true;
    // If the caller has given up by now, the transaction is skipped and the thread goes straight
    // to the cleanup.
    if (!isAbandoned()) {
        if (returnCode_ != 0 || cardHandle_ == 0) {
            ok = false;
        } else {
            logDebug("ConnectThread: beginTransaction...");
            // Keeps other applications from the card. After success the transaction stays open and
            // passes to the caller with the handle; the call can block while another application
            // holds one.
            int32_t rc = lib_->SCardBeginTransaction(cardHandle_);
            logDebug("ConnectThread: beginTransaction rc=" + pcscHex32(uint32_t(rc)));
            if (rc != 0) {
                ok = false;
            } else {
                logDebug("ConnectThread: sCardStatus...");
                char name[kReceiveCapacity];
                DWORD nameLength = sizeof name;
                DWORD protocol = 0;
                unsigned char atr[kReceiveCapacity];
                DWORD atrLength = sizeof atr;
                rc = lib_->SCardStatusA(cardHandle_, name, &nameLength, nullptr, &protocol, atr,
                                        &atrLength);
                logDebug("ConnectThread: sCardStatus rc=" + pcscHex32(uint32_t(rc)));
                ok = rc == 0;
            }
            // The code of the last step replaces that of the connect, so the caller learns which
            // error ended the attempt.
            MutexLock lock(monitor_);
            returnCode_ = rc;
        }
    }
    // Holds the monitor through cleanup and report, so the caller cannot give up between the test
    // of abandoned_ and the setting of processed_.
    MutexLock lock(monitor_, MutexLock::Plain);
    // Covers a reconnect that failed as well: its old handle is still set, is disconnected here
    // and reaches the caller as 0.
    if ((abandoned_ || !ok) && cardHandle_ != 0) {
        logDebug("ConnectThread: sCardDisconnect...");
        const int32_t rc = lib_->SCardDisconnect(cardHandle_, SCARD_RESET_CARD);
        cardHandle_ = 0;
        logDebug("ConnectThread: sCardDisconnect finished rc=" + pcscHex32(uint32_t(rc)) + ".");
    }
    // Nobody waits for an abandoned attempt, so the thread releases the context itself. Otherwise
    // the context stays with the caller, even after a failed connect.
    if (abandoned_) {
        logDebug("ConnectThread: sCardReleaseContext...");
        const int32_t rc = lib_->SCardReleaseContext(context_);
        logDebug("ConnectThread: sCardReleaseContext finished rc=" + pcscHex32(uint32_t(rc)) + ".");
    } else {
        processed_ = true;
        monitor_->notify();
    }
    logDebug("ConnectThread finished.");
}

} // namespace SecurityApi
