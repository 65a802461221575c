#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "PcscReader/PcscCardReaderManager.h"
#include "SeccosCard/SeccosCard.h"

#include "cardsim/SimulatedCard.h"
#include "pcscd/PcscDaemon.h"
#include "pcscd/VpcdCard.h"

#include <benchmark/benchmark.h>

#include <winscard.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace SeccosBench {

// A private pcscd with a card in each of its two vpcd readers.
struct TwoVpcdCards {
    using MakeCard = std::shared_ptr<CardSim::SimulatedCard> (*)(uint32_t seed);

    explicit TwoVpcdCards(MakeCard make) : cards{make(1), make(2)}
    {
        daemon.start();
        first.insert(cards[0]);
        second.insert(cards[1]);
        PcscFixture::PcscDaemon::waitForCardState(PcscFixture::PcscDaemon::readerName(0), true);
        PcscFixture::PcscDaemon::waitForCardState(PcscFixture::PcscDaemon::readerName(1), true);
    }

    PcscFixture::PcscDaemon daemon;
    PcscFixture::VpcdCard first{daemon.vpcdPort()};
    PcscFixture::VpcdCard second{static_cast<uint16_t>(daemon.vpcdPort() + 1)};
    std::shared_ptr<CardSim::SimulatedCard> cards[2];
};

// The measured side's reader: one vpcd reader of the private pcscd through
// the PC/SC reader, whose host answers every PIN request with one PIN and
// counts the trace lines. The side's medium, a member of the deriving
// class, is gone before the reader is closed here.
class PcscSide {
public:
    PcscSide(const PcscSide&) = delete;
    PcscSide& operator=(const PcscSide&) = delete;

    uint64_t traceLines() const { return lines_; }

protected:
    PcscSide(int slot, std::string pin)
        : pin_(std::move(pin)), callbacks_(this, &status, &media, &answerPin, &trace),
          manager_(SecurityApi::PcscCardReaderManager::create(callbacks_, 1)),
          reader_(manager_->getCardReader(PcscFixture::PcscDaemon::readerName(slot)))
    {
    }
    ~PcscSide() { reader_->ctExit(); }

    const SecurityApi::CallBackContainer& callbacks() const { return callbacks_; }
    const SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader>& reader() const
    {
        return reader_;
    }

private:
    static void status(void*, int32_t) {}
    static int32_t media(void*, int32_t) { return 0; }
    static int32_t answerPin(void* context, int32_t,
                             SecurityApi::CallBackContainer::PinAllocator allocate, char** pin)
    {
        const std::string& text = static_cast<PcscSide*>(context)->pin_;
        char* copy = static_cast<char*>(allocate(text.size() + 1));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *pin = copy;
        return 0;
    }
    static void trace(void* context, const SecurityApi::CallBackContainer::TraceRecord&)
    {
        ++static_cast<PcscSide*>(context)->lines_;
    }

    std::string pin_;
    uint64_t lines_ = 0;
    SecurityApi::CallBackContainer callbacks_;
    SecurityApi::HeapObjectPtr<SecurityApi::PcscCardReaderManager> manager_;
    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader_;
};

// A SECCOS card medium on one vpcd reader through the PC/SC reader, whose
// host answers every PIN request with one PIN and counts the trace lines.
class SeccosOnVpcd : public PcscSide {
public:
    SeccosOnVpcd(int slot, std::string pin)
        : PcscSide(slot, std::move(pin)),
          medium_(std::make_unique<SecurityApi::SeccosCard>(reader(), callbacks(), true, "card PIN",
                                                            "signature PIN", "TAN PIN", "card PUK",
                                                            "signature PUK"))
    {
    }

    SecurityApi::SeccosCard& medium() { return *medium_; }

private:
    std::unique_ptr<SecurityApi::SeccosCard> medium_;
};

// The reference side's own connection to one vpcd reader: exclusive, on the
// caller's thread, with nothing of the PC/SC reader in between.
class BareConnection {
public:
    explicit BareConnection(int slot)
    {
        SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_);
        SCardConnect(context_, PcscFixture::PcscDaemon::readerName(slot).c_str(),
                     SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_,
                     &protocol_);
    }
    ~BareConnection()
    {
        SCardDisconnect(card_, SCARD_RESET_CARD);
        SCardReleaseContext(context_);
    }
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;

    // A card reset, as the reader's reset makes it.
    void reset()
    {
        SCardReconnect(card_, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                       SCARD_RESET_CARD, &protocol_);
    }
    void transmit(const CardSim::Bytes& apdu)
    {
        unsigned char answer[265];
        DWORD length = sizeof answer;
        benchmark::DoNotOptimize(
            SCardTransmit(card_, protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1,
                          apdu.data(), static_cast<DWORD>(apdu.size()), nullptr, answer, &length));
    }
    void transmitAll(const std::vector<CardSim::Bytes>& apdus)
    {
        for (const CardSim::Bytes& apdu : apdus) {
            transmit(apdu);
        }
    }

private:
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
};

// The APDUs one run of the measured side sends, as the first reader's card
// saw them: the side is made (and run once) on that reader first.
template <class Side> std::vector<CardSim::Bytes> recordedApdus(TwoVpcdCards& peer)
{
    Side side(0);
    peer.cards[0]->clearLog();
    side.run(1);
    return peer.cards[0]->log();
}

} // namespace SeccosBench
