#pragma once

#include "pcscd/PcscDaemon.h"

#include <benchmark/benchmark.h>

#include <winscard.h>

#include <utility>
#include <vector>

namespace SeccosBench {

// The reference side of a paired run: an exclusive connection to one vpcd
// reader of the private pcscd that sends `setup` once (the card PIN, the
// selection a run expects) and then replays the APDUs of one run by
// SCardTransmit on the caller's thread, `count` times.
class BareReplay {
public:
    using Bytes = std::vector<unsigned char>;

    BareReplay(int slot, const std::vector<Bytes>& setup, std::vector<Bytes> apdus)
        : apdus_(std::move(apdus))
    {
        SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_);
        DWORD protocol = 0;
        SCardConnect(context_, PcscFixture::PcscDaemon::readerName(slot).c_str(),
                     SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_,
                     &protocol);
        pci_ = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        for (const Bytes& apdu : setup) {
            transmit(apdu);
        }
    }
    ~BareReplay()
    {
        SCardDisconnect(card_, SCARD_RESET_CARD);
        SCardReleaseContext(context_);
    }
    BareReplay(const BareReplay&) = delete;
    BareReplay& operator=(const BareReplay&) = delete;

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            for (const Bytes& apdu : apdus_) {
                transmit(apdu);
            }
        }
    }

private:
    void transmit(const Bytes& apdu)
    {
        // A 2048-bit signature and its status word.
        unsigned char answer[265];
        DWORD length = sizeof answer;
        benchmark::DoNotOptimize(SCardTransmit(
            card_, pci_, apdu.data(), static_cast<DWORD>(apdu.size()), nullptr, answer, &length));
    }

    std::vector<Bytes> apdus_;
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    const SCARD_IO_REQUEST* pci_ = nullptr;
};

} // namespace SeccosBench
