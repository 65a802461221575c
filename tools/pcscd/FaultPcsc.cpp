// A PC/SC library for the tests, loaded in place of libpcsclite by path: it
// forwards every call to libpcsclite except the faults of its script, and
// is built in variants that lack an entry point.
#include "FaultPcscScript.h"

#include <reader.h>
#include <winscard.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>

#include <dlfcn.h>

namespace {

// The test changes this through the pointer from zsFaultPcscScript(). The calls read it anew each
// time and without the mutex of Watch, so it should change only while no other thread is inside
// the library.
ZsFaultPcscScript script;
int listCalls = 0;

// The armed SCardStatus and the closes seen, shared by every thread that
// calls into the library and the test.
struct Watch {
    // Guards all the fields below; it is not held while a call runs in libpcsclite.
    std::mutex mutex;
    // Serves both handshakes in both directions: "held" tells the test that a call has arrived,
    // "released" lets that call go on. As the waiters look for different flags, each waits with
    // its own condition and every change wakes them all.
    std::condition_variable changed;
    // Good for one call: the SCardStatus that takes the fault clears it.
    bool statusArmed = false;
    bool statusHold = false;
    bool statusHeld = false;
    bool statusReleased = false;
    uint32_t statusResult = 0;
    // The same handshake for SCardDisconnect, except that it only delays: the call is still
    // forwarded once released.
    bool disconnectArmed = false;
    bool disconnectHeld = false;
    bool disconnectReleased = false;
    // Disconnects that have entered and not yet returned from libpcsclite, a held one included.
    uint32_t disconnectsUnderWay = 0;
    uint32_t connectsBesideDisconnect = 0;
    // Values closed since the last reset. They are recorded when the call comes in, whatever its
    // result, and a value already present counts as a repeat.
    std::set<SCARDHANDLE> closedHandles;
    std::set<SCARDCONTEXT> closedContexts;
    ZsFaultPcscCloseCounts counts;
};

// Built at the first use, which the language makes safe against several threads arriving together.
Watch& watch()
{
    static Watch instance;
    return instance;
}

// The armed result of this SCardStatus, or nothing (0) when none is armed.
uint32_t takeArmedStatus()
{
    Watch& w = watch();
    std::unique_lock lock(w.mutex);
    if (!w.statusArmed) {
        return 0;
    }
    // Cleared before the wait, so that while this call is held, other SCardStatus calls find
    // nothing armed and are forwarded.
    w.statusArmed = false;
    if (w.statusHold) {
        w.statusHeld = true;
        w.changed.notify_all();
        // The wait gives up the mutex, so the test and other calls can go on. Armed with result 7
        // and hold, the next SCardStatus stops here, zsFaultPcscAwaitHeldStatus() returns true,
        // zsFaultPcscReleaseStatus() lets the call return 7, and the one after it is forwarded.
        w.changed.wait(lock, [&w] { return w.statusReleased; });
    }
    return w.statusResult;
}

// Opened once and kept for the life of the process. RTLD_LOCAL keeps its symbols, which have the
// same names as the functions here, out of the global lookup.
void* real()
{
    static void* handle = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

// Looks the name up in the handle of libpcsclite, so that it yields the real function and not the
// one of the same name here. Callers pass decltype of their own function, which keeps both
// signatures equal.
template <class Fn> Fn forward(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(real(), name));
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) ZsFaultPcscScript* zsFaultPcscScript()
{
    return &script;
}

__attribute__((visibility("default"))) void zsFaultPcscFailNextStatus(uint32_t result, bool hold)
{
    Watch& w = watch();
    const std::lock_guard lock(w.mutex);
    // A result of 0 disarms, since takeArmedStatus() uses 0 for "nothing armed".
    w.statusArmed = result != 0;
    w.statusResult = result;
    w.statusHold = hold;
    w.statusHeld = false;
    // Clears an earlier release, which would let the new hold pass at once. For the same reason a
    // held call should have returned before the next arming: the reset could reach it before it
    // wakes and keep it waiting.
    w.statusReleased = false;
}

__attribute__((visibility("default"))) bool zsFaultPcscAwaitHeldStatus(uint32_t limitMs)
{
    Watch& w = watch();
    std::unique_lock lock(w.mutex);
    // False when the time runs out first. The flag stays set until the next arming, so a call that
    // was held before this wait began is seen as well.
    return w.changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                              [&w] { return w.statusHeld; });
}

__attribute__((visibility("default"))) void zsFaultPcscReleaseStatus()
{
    Watch& w = watch();
    const std::lock_guard lock(w.mutex);
    // May come before the call arrives; an armed call then finds the flag set and does not stop.
    w.statusReleased = true;
    w.changed.notify_all();
}

__attribute__((visibility("default"))) void zsFaultPcscHoldNextDisconnect()
{
    Watch& w = watch();
    const std::lock_guard lock(w.mutex);
    w.disconnectArmed = true;
    w.disconnectHeld = false;
    w.disconnectReleased = false;
    // Counting starts afresh with each arming. disconnectsUnderWay is left alone, because calls
    // still inside will lower it when they return and it is unsigned.
    w.connectsBesideDisconnect = 0;
}

__attribute__((visibility("default"))) bool zsFaultPcscAwaitHeldDisconnect(uint32_t limitMs)
{
    Watch& w = watch();
    std::unique_lock lock(w.mutex);
    return w.changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                              [&w] { return w.disconnectHeld; });
}

__attribute__((visibility("default"))) void zsFaultPcscReleaseDisconnect()
{
    Watch& w = watch();
    const std::lock_guard lock(w.mutex);
    w.disconnectReleased = true;
    w.changed.notify_all();
}

__attribute__((visibility("default"))) uint32_t zsFaultPcscConnectsBesideDisconnect()
{
    Watch& w = watch();
    const std::lock_guard lock(w.mutex);
    return w.connectsBesideDisconnect;
}

__attribute__((visibility("default"))) ZsFaultPcscCloseCounts zsFaultPcscCloseCounts()
{
    Watch& w = watch();
    const std::lock_guard lock(w.mutex);
    return w.counts;
}

__attribute__((visibility("default"))) void zsFaultPcscResetCloseCounts()
{
    Watch& w = watch();
    const std::lock_guard lock(w.mutex);
    w.counts = {};
    // The remembered values go together with the counts; otherwise the first close after a reset
    // could count as a repeat of one before it.
    w.closedHandles.clear();
    w.closedContexts.clear();
}

// These are data, not calls, and so cannot be forwarded; users of this library need them under the
// names that winscard.h declares.
const SCARD_IO_REQUEST g_rgSCardT0Pci = {SCARD_PROTOCOL_T0, sizeof(SCARD_IO_REQUEST)};
const SCARD_IO_REQUEST g_rgSCardT1Pci = {SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};

LONG SCardEstablishContext(DWORD scope, LPCVOID r1, LPCVOID r2, LPSCARDCONTEXT context)
{
    return forward<decltype(&SCardEstablishContext)>("SCardEstablishContext")(scope, r1, r2,
                                                                              context);
}

LONG SCardReleaseContext(SCARDCONTEXT context)
{
    {
        Watch& w = watch();
        const std::lock_guard lock(w.mutex);
        ++w.counts.releases;
        // insert() reports false for a value already in the set: releasing the same context twice
        // gives releases 2 and repeatedReleases 1. The repeat is still forwarded, so the caller
        // gets the real answer.
        if (!w.closedContexts.insert(context).second) {
            ++w.counts.repeatedReleases;
        }
    }
    return forward<decltype(&SCardReleaseContext)>("SCardReleaseContext")(context);
}

LONG SCardListReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers, LPDWORD length)
{
    ++listCalls;
    // Only the call that brings a buffer fails; the query for the length, with a null buffer, is
    // forwarded. To the caller it looks as if the list had grown between the two, for as long as
    // the script says so.
    if (script.listChanged && readers != nullptr) {
        return static_cast<LONG>(SCARD_E_INSUFFICIENT_BUFFER);
    }
    return forward<decltype(&SCardListReaders)>("SCardListReaders")(context, groups, readers,
                                                                    length);
}

#ifndef ZS_FAULT_WITHOUT_CANCEL
LONG SCardCancel(SCARDCONTEXT context)
{
    return forward<decltype(&SCardCancel)>("SCardCancel")(context);
}
#endif

LONG SCardConnect(SCARDCONTEXT context, LPCSTR reader, DWORD share, DWORD protocols,
                  LPSCARDHANDLE card, LPDWORD active)
{
    {
        Watch& w = watch();
        const std::lock_guard lock(w.mutex);
        // Judged at the moment the connect comes in; a disconnect that starts later does not count
        // against it.
        if (w.disconnectsUnderWay > 0) {
            ++w.connectsBesideDisconnect;
        }
    }
    return forward<decltype(&SCardConnect)>("SCardConnect")(context, reader, share, protocols, card,
                                                            active);
}

LONG SCardReconnect(SCARDHANDLE card, DWORD share, DWORD protocols, DWORD init, LPDWORD active)
{
    return forward<decltype(&SCardReconnect)>("SCardReconnect")(card, share, protocols, init,
                                                                active);
}

LONG SCardDisconnect(SCARDHANDLE card, DWORD disposition)
{
    Watch& w = watch();
    {
        std::unique_lock lock(w.mutex);
        ++w.counts.disconnects;
        if (!w.closedHandles.insert(card).second) {
            ++w.counts.repeatedDisconnects;
        }
        // Raised before the hold, so that connects arriving while this call is held are counted.
        ++w.disconnectsUnderWay;
        if (w.disconnectArmed) {
            w.disconnectArmed = false;
            w.disconnectHeld = true;
            w.changed.notify_all();
            w.changed.wait(lock, [&w] { return w.disconnectReleased; });
        }
    }
    // Runs without the mutex, so that other calls can come in and be counted beside it.
    const LONG rc = forward<decltype(&SCardDisconnect)>("SCardDisconnect")(card, disposition);
    const std::lock_guard lock(w.mutex);
    // Lowered only after the real call has returned, so its whole duration counts as under way.
    --w.disconnectsUnderWay;
    return rc;
}

LONG SCardBeginTransaction(SCARDHANDLE card)
{
    // Not used up by a call: each one fails without reaching libpcsclite until the script's result
    // is 0 again.
    if (script.beginTransactionResult != 0) {
        return static_cast<LONG>(script.beginTransactionResult);
    }
    return forward<decltype(&SCardBeginTransaction)>("SCardBeginTransaction")(card);
}

LONG SCardEndTransaction(SCARDHANDLE card, DWORD disposition)
{
    return forward<decltype(&SCardEndTransaction)>("SCardEndTransaction")(card, disposition);
}

LONG SCardStatus(SCARDHANDLE card, LPSTR name, LPDWORD nameLength, LPDWORD state, LPDWORD protocol,
                 LPBYTE atr, LPDWORD atrLength)
{
    const uint32_t armed = takeArmedStatus();
    // The armed result is returned with the caller's output parameters untouched.
    if (armed != 0) {
        return static_cast<LONG>(armed);
    }
    return forward<decltype(&SCardStatus)>("SCardStatus")(card, name, nameLength, state, protocol,
                                                          atr, atrLength);
}

LONG SCardGetStatusChange(SCARDCONTEXT context, DWORD timeout, SCARD_READERSTATE* states,
                          DWORD count)
{
    return forward<decltype(&SCardGetStatusChange)>("SCardGetStatusChange")(context, timeout,
                                                                            states, count);
}

LONG SCardControl(SCARDHANDLE card, DWORD code, LPCVOID in, DWORD inLength, LPVOID out,
                  DWORD capacity, LPDWORD returned)
{
    // Only the two scripted codes are answered here; other codes, and a scripted answer whose
    // pointer is null, go on to libpcsclite.
    if (script.scriptFeatures) {
        const unsigned char* answer = nullptr;
        DWORD length = 0;
        if (code == CM_IOCTL_GET_FEATURE_REQUEST) {
            answer = script.features;
            length = script.featuresLength;
        } else if (code == script.pinPropertiesCode) {
            answer = script.pinProperties;
            length = script.pinPropertiesLength;
        }
        if (answer != nullptr) {
            // Refused before anything is written: for an answer of 20 bytes and a capacity of 16,
            // neither `out` nor `returned` changes.
            if (length > capacity) {
                return static_cast<LONG>(SCARD_E_INSUFFICIENT_BUFFER);
            }
            std::memcpy(out, answer, length);
            *returned = length;
            return SCARD_S_SUCCESS;
        }
    }
    return forward<decltype(&SCardControl)>("SCardControl")(card, code, in, inLength, out, capacity,
                                                            returned);
}

#ifndef ZS_FAULT_WITHOUT_TRANSMIT
LONG SCardTransmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, LPCBYTE send,
                   DWORD sendLength, SCARD_IO_REQUEST* receivePci, LPBYTE receive,
                   LPDWORD receiveLength)
{
    // The control blocks are this library's; libpcsclite checks only their
    // protocol.
    return forward<decltype(&SCardTransmit)>("SCardTransmit")(card, sendPci, send, sendLength,
                                                              receivePci, receive, receiveLength);
}
#endif

} // extern "C"
