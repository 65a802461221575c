#pragma once

#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <winscard.h>

#include <cstdint>
#include <string>

namespace SecurityApi {

// The PC/SC library, loaded at run time and bound by name. Immutable once
// constructed, so worker threads may share it; the library stays loaded
// while any holder keeps the binding.
class WinscardLib : public HeapObject, public Logger::Invoker {
public:
    static constexpr int32_t kNoService = static_cast<int32_t>(SCARD_E_NO_SERVICE);

    // Tries libraryPath first (when not empty), then the system's library.
    WinscardLib(HeapObjectPtr<Logger> logger, const std::string& libraryPath);
    ~WinscardLib() override;

    WinscardLib(const WinscardLib&) = delete;
    WinscardLib& operator=(const WinscardLib&) = delete;

    bool isLoaded() const noexcept { return loaded_; }

    // Each forwards to the library and returns its result code, or
    // SCARD_E_NO_SERVICE without calling anything when the binding is not
    // loaded (SCardCancel: when its own entry point is missing).
    int32_t SCardEstablishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2,
                                  LPSCARDCONTEXT context) const;
    int32_t SCardListReadersA(SCARDCONTEXT context, LPCSTR groups, LPSTR readers,
                              LPDWORD length) const;
    int32_t SCardCancel(SCARDCONTEXT context) const;
    int32_t SCardReleaseContext(SCARDCONTEXT context) const;
    int32_t SCardDisconnect(SCARDHANDLE card, DWORD disposition) const;
    int32_t SCardConnectA(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode,
                          DWORD preferredProtocols, LPSCARDHANDLE card,
                          LPDWORD activeProtocol) const;
    int32_t SCardTransmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, LPCBYTE sendBuffer,
                          DWORD sendLength, SCARD_IO_REQUEST* receivePci, LPBYTE receiveBuffer,
                          LPDWORD receiveLength) const;
    int32_t SCardControl(SCARDHANDLE card, DWORD controlCode, LPCVOID sendBuffer, DWORD sendLength,
                         LPVOID receiveBuffer, DWORD receiveCapacity, LPDWORD bytesReturned) const;
    int32_t SCardReconnect(SCARDHANDLE card, DWORD shareMode, DWORD preferredProtocols,
                           DWORD initialization, LPDWORD activeProtocol) const;
    int32_t SCardStatusA(SCARDHANDLE card, LPSTR readerName, LPDWORD readerLength, LPDWORD state,
                         LPDWORD protocol, LPBYTE atr, LPDWORD atrLength) const;
    int32_t SCardGetStatusChangeA(SCARDCONTEXT context, DWORD timeout,
                                  SCARD_READERSTATE* readerStates, DWORD count) const;
    int32_t SCardBeginTransaction(SCARDHANDLE card) const;
    int32_t SCardEndTransaction(SCARDHANDLE card, DWORD disposition) const;

    // The library's protocol control blocks; null when not loaded.
    const SCARD_IO_REQUEST* getT0Pci() const noexcept;
    const SCARD_IO_REQUEST* getT1Pci() const noexcept;

    // The binding knows no texts for result codes: always empty.
    std::string getErrorText(int32_t returnCode) const;

    // "0x" and eight upper-case hexadecimal digits of the object's address,
    // as the trace lines of the card layer name objects.
    static std::string identityOf(const void* object);

private:
    using EstablishContextFn = decltype(&::SCardEstablishContext);
    using ListReadersFn = decltype(&::SCardListReaders);
    using CancelFn = decltype(&::SCardCancel);
    using ReleaseContextFn = decltype(&::SCardReleaseContext);
    using DisconnectFn = decltype(&::SCardDisconnect);
    using ConnectFn = decltype(&::SCardConnect);
    using TransmitFn = decltype(&::SCardTransmit);
    using ControlFn = decltype(&::SCardControl);
    using ReconnectFn = decltype(&::SCardReconnect);
    using StatusFn = decltype(&::SCardStatus);
    using GetStatusChangeFn = decltype(&::SCardGetStatusChange);
    using BeginTransactionFn = decltype(&::SCardBeginTransaction);
    using EndTransactionFn = decltype(&::SCardEndTransaction);

    void bind();

    void* module_ = nullptr;
    bool loaded_ = false;
    EstablishContextFn establishContext_ = nullptr;
    ListReadersFn listReaders_ = nullptr;
    CancelFn cancel_ = nullptr;
    ReleaseContextFn releaseContext_ = nullptr;
    DisconnectFn disconnect_ = nullptr;
    ConnectFn connect_ = nullptr;
    TransmitFn transmit_ = nullptr;
    ControlFn control_ = nullptr;
    ReconnectFn reconnect_ = nullptr;
    StatusFn status_ = nullptr;
    GetStatusChangeFn getStatusChange_ = nullptr;
    BeginTransactionFn beginTransaction_ = nullptr;
    EndTransactionFn endTransaction_ = nullptr;
    const SCARD_IO_REQUEST* t0Pci_ = nullptr;
    const SCARD_IO_REQUEST* t1Pci_ = nullptr;
};

} // namespace SecurityApi
