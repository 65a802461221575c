// A PC/SC library for the tests, loaded in place of libpcsclite by path: it
// forwards every call to libpcsclite except the faults of its script, and
// is built in variants that lack an entry point.
#include "FaultPcscScript.h"

#include <reader.h>
#include <winscard.h>

#include <cstring>

#include <dlfcn.h>

namespace {

ZsFaultPcscScript script;
int listCalls = 0;

void* real()
{
    static void* handle = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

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

const SCARD_IO_REQUEST g_rgSCardT0Pci = {SCARD_PROTOCOL_T0, sizeof(SCARD_IO_REQUEST)};
const SCARD_IO_REQUEST g_rgSCardT1Pci = {SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};

LONG SCardEstablishContext(DWORD scope, LPCVOID r1, LPCVOID r2, LPSCARDCONTEXT context)
{
    return forward<decltype(&SCardEstablishContext)>("SCardEstablishContext")(scope, r1, r2,
                                                                              context);
}

LONG SCardReleaseContext(SCARDCONTEXT context)
{
    return forward<decltype(&SCardReleaseContext)>("SCardReleaseContext")(context);
}

LONG SCardListReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers, LPDWORD length)
{
    ++listCalls;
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
    return forward<decltype(&SCardDisconnect)>("SCardDisconnect")(card, disposition);
}

LONG SCardBeginTransaction(SCARDHANDLE card)
{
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
