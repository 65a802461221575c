/*
 * Loads a PC/SC library at run time and routes the card calls through function pointers looked up
 * in it. The constructor picks the library and bind() fills the pointers, then sets loaded_ once
 * the required ones are found. The forwarding methods test that flag, or their own pointer for
 * SCardCancel, before they call, and cut the library's result to 32 bits. Nothing changes these
 * members again until the destructor unloads the library, after which no pointer obtained from it
 * may be used.
 */
#include "PcscReader/WinscardLib.h"

#include "platform/PcscLibraryLoader.h"

#include <cstdio>
#include <utility>

namespace SecurityApi {

namespace {

// pcsc-lite exports the text functions without the "A" of the Windows
// names; its codes are LONG (64-bit here), of which the low 32 bits count.
int32_t low32(LONG code)
{
    // The step through uint32_t keeps the bit pattern. SCARD_E_NO_SERVICE, 0x8010001D, is a
    // positive number in a 64-bit LONG and becomes -2146435043 here, the same value as kNoService,
    // so callers can compare the codes directly.
    return static_cast<int32_t>(static_cast<uint32_t>(code));
}

// The cast is unchecked: the type of the target member must match the function behind the name. A
// symbol that is not found leaves null in the target, which bind() tests afterwards.
template <class Fn> void lookUp(void* module, const char* name, Fn& target)
{
    target = reinterpret_cast<Fn>(Platform::findSymbol(module, name));
}

} // namespace

std::string WinscardLib::identityOf(const void* object)
{
    // Ten characters and the terminator fit in 16 bytes. The cast keeps only the low 32 bits of
    // the address, so 0x7F12A4B3C0D0 prints as 0xA4B3C0D0 and two objects may in rare cases share
    // a text.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(object)));
    return text;
}

WinscardLib::WinscardLib(HeapObjectPtr<Logger> logger, const std::string& libraryPath)
{
    // Set before the first trace line below, which goes through this logger.
    setLogger(std::move(logger));
    const std::string identity = identityOf(this);
    logDebug("WinscardLib " + identity + " constructing...");
    if (!libraryPath.empty()) {
        logDebug("WinscardLib: trying to load " + libraryPath);
        module_ = Platform::loadLibrary(libraryPath);
        logDebug(std::string("WinscardLib: loading ") + (module_ ? "was ok." : "failed."));
    }
    // Reached with null both when no path was given and when loading the given path failed, so a
    // bad path falls back to the system's library.
    if (module_ == nullptr) {
        module_ = Platform::loadLibrary(Platform::kStandardPcscLibrary);
    }
    if (module_ != nullptr) {
        // Success here means only that a library was loaded. Whether it had the needed entry
        // points is told by isLoaded(), which callers have to ask separately.
        bind();
        logDebug("WinscardLib " + identity + " constructed OK.");
    } else {
        logDebug("WinscardLib " + identity + " construction FAILED (LoadLibrary).");
    }
}

// Looks up all symbols first and judges them together at the end. If a single required one is
// missing, loaded_ stays false and the methods that test it answer kNoService, although the module
// itself remains loaded until destruction.
void WinscardLib::bind()
{
    lookUp(module_, "SCardEstablishContext", establishContext_);
    lookUp(module_, "SCardListReaders", listReaders_);
    lookUp(module_, "SCardCancel", cancel_);
    lookUp(module_, "SCardReleaseContext", releaseContext_);
    lookUp(module_, "SCardDisconnect", disconnect_);
    lookUp(module_, "SCardConnect", connect_);
    lookUp(module_, "SCardTransmit", transmit_);
    lookUp(module_, "SCardControl", control_);
    lookUp(module_, "SCardReconnect", reconnect_);
    lookUp(module_, "SCardStatus", status_);
    lookUp(module_, "SCardGetStatusChange", getStatusChange_);
    lookUp(module_, "SCardBeginTransaction", beginTransaction_);
    lookUp(module_, "SCardEndTransaction", endTransaction_);
    // The control blocks are data: the symbol is the block itself.
    t0Pci_ = static_cast<const SCARD_IO_REQUEST*>(Platform::findSymbol(module_, "g_rgSCardT0Pci"));
    t1Pci_ = static_cast<const SCARD_IO_REQUEST*>(Platform::findSymbol(module_, "g_rgSCardT1Pci"));
    // SCardCancel is optional: without it only cancel() has no effect.
    loaded_ = establishContext_ && listReaders_ && releaseContext_ && disconnect_ && connect_ &&
              transmit_ && control_ && reconnect_ && status_ && getStatusChange_ &&
              beginTransaction_ && endTransaction_ && t0Pci_ && t1Pci_;
}

WinscardLib::~WinscardLib()
{
    // Tests the module and not loaded_, because a library that lacked a symbol was loaded all the
    // same and has to be released too.
    if (module_ != nullptr) {
        const std::string identity = identityOf(this);
        logDebug("WinscardLib " + identity + " destructing...");
        Platform::freeLibrary(module_);
        module_ = nullptr;
        logDebug("WinscardLib " + identity + " destructed.");
    }
}

// The flag stands for a non-null pointer in each required entry, so this one test is enough before
// the call. On kNoService the output arguments are left untouched; the same holds for the
// forwarding methods below.
int32_t WinscardLib::SCardEstablishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2,
                                           LPSCARDCONTEXT context) const
{
    return loaded_ ? low32(establishContext_(scope, reserved1, reserved2, context)) : kNoService;
}

int32_t WinscardLib::SCardListReadersA(SCARDCONTEXT context, LPCSTR groups, LPSTR readers,
                                       LPDWORD length) const
{
    return loaded_ ? low32(listReaders_(context, groups, readers, length)) : kNoService;
}

int32_t WinscardLib::SCardCancel(SCARDCONTEXT context) const
{
    // Tests its own pointer because loaded_ does not cover this entry: it may be null in a loaded
    // binding, and it may be usable when another symbol is missing.
    return cancel_ ? low32(cancel_(context)) : kNoService;
}

int32_t WinscardLib::SCardReleaseContext(SCARDCONTEXT context) const
{
    return loaded_ ? low32(releaseContext_(context)) : kNoService;
}

int32_t WinscardLib::SCardDisconnect(SCARDHANDLE card, DWORD disposition) const
{
    return loaded_ ? low32(disconnect_(card, disposition)) : kNoService;
}

int32_t WinscardLib::SCardConnectA(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode,
                                   DWORD preferredProtocols, LPSCARDHANDLE card,
                                   LPDWORD activeProtocol) const
{
    return loaded_ ? low32(connect_(context, reader, shareMode, preferredProtocols, card,
                                    activeProtocol))
                   : kNoService;
}

// Lengths pass through as DWORD in the library's own width, and receiveLength is both the capacity
// going in and the byte count coming out. Only the result code is narrowed.
int32_t WinscardLib::SCardTransmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci,
                                   LPCBYTE sendBuffer, DWORD sendLength,
                                   SCARD_IO_REQUEST* receivePci, LPBYTE receiveBuffer,
                                   LPDWORD receiveLength) const
{
    return loaded_ ? low32(transmit_(card, sendPci, sendBuffer, sendLength, receivePci,
                                     receiveBuffer, receiveLength))
                   : kNoService;
}

int32_t WinscardLib::SCardControl(SCARDHANDLE card, DWORD controlCode, LPCVOID sendBuffer,
                                  DWORD sendLength, LPVOID receiveBuffer, DWORD receiveCapacity,
                                  LPDWORD bytesReturned) const
{
    return loaded_ ? low32(control_(card, controlCode, sendBuffer, sendLength, receiveBuffer,
                                    receiveCapacity, bytesReturned))
                   : kNoService;
}

// Works on an existing handle, which stays the same; only the protocol in activeProtocol may
// differ afterwards.
int32_t WinscardLib::SCardReconnect(SCARDHANDLE card, DWORD shareMode, DWORD preferredProtocols,
                                    DWORD initialization, LPDWORD activeProtocol) const
{
    return loaded_ ? low32(reconnect_(card, shareMode, preferredProtocols, initialization,
                                      activeProtocol))
                   : kNoService;
}

int32_t WinscardLib::SCardStatusA(SCARDHANDLE card, LPSTR readerName, LPDWORD readerLength,
                                  LPDWORD state, LPDWORD protocol, LPBYTE atr,
                                  LPDWORD atrLength) const
{
    return loaded_ ? low32(status_(card, readerName, readerLength, state, protocol, atr, atrLength))
                   : kNoService;
}

// May block for the whole timeout. SCardCancel on the same context, called from another thread,
// ends the wait early.
int32_t WinscardLib::SCardGetStatusChangeA(SCARDCONTEXT context, DWORD timeout,
                                           SCARD_READERSTATE* readerStates, DWORD count) const
{
    return loaded_ ? low32(getStatusChange_(context, timeout, readerStates, count)) : kNoService;
}

// May block while another connection holds a transaction on the card. A successful call has to be
// paired with SCardEndTransaction on the same handle.
int32_t WinscardLib::SCardBeginTransaction(SCARDHANDLE card) const
{
    return loaded_ ? low32(beginTransaction_(card)) : kNoService;
}

int32_t WinscardLib::SCardEndTransaction(SCARDHANDLE card, DWORD disposition) const
{
    return loaded_ ? low32(endTransaction_(card, disposition)) : kNoService;
}

const SCARD_IO_REQUEST* WinscardLib::getT0Pci() const noexcept
{
    // The block may have been found although another symbol was missing, so the flag decides. The
    // pointer leads into the library's own data and is valid only while this binding lives.
    return loaded_ ? t0Pci_ : nullptr;
}

const SCARD_IO_REQUEST* WinscardLib::getT1Pci() const noexcept
{
    return loaded_ ? t1Pci_ : nullptr;
}

std::string WinscardLib::getErrorText(int32_t /*returnCode*/) const
{
    return {};
}

} // namespace SecurityApi
