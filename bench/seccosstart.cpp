// The start of a SECCOS card and one card-PIN verification on the host
// through the PC/SC reader (trace on), beside a bare replay of the same
// reset and APDUs by SCardReconnect and SCardTransmit, on the vpcd readers
// of a private pcscd. Run it through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_seccosstart
//
// As in the PC/SC echo benchmark, both sides run at once, each on one of
// the two vpcd readers (swapped every iteration), in alternating blocks,
// and the median over the iterations of the ratio card time / bare time
// is reported ("ratio").
#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "PcscReader/PcscCardReaderManager.h"
#include "SeccosCard/SeccosCard.h"

#include "cardsim/SimulatedCard.h"
#include "pcscd/PcscDaemon.h"
#include "pcscd/VpcdCard.h"

#include "PairedReplay.h"

#include <benchmark/benchmark.h>

#include <winscard.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;
using PcscFixture::PcscDaemon;

namespace {

constexpr int kStarts = 20;
constexpr int kBlock = 5;
constexpr const char* kCardPin = "13572468";

struct Host {
    uint64_t lines = 0;
    static void status(void*, int32_t) {}
    static int32_t media(void*, int32_t) { return 0; }
    static int32_t pin(void*, int32_t, CallBackContainer::PinAllocator allocate, char** pin)
    {
        const size_t length = std::strlen(kCardPin);
        char* text = static_cast<char*>(allocate(length + 1));
        std::memcpy(text, kCardPin, length + 1);
        *pin = text;
        return 0;
    }
    static void trace(void* context, const CallBackContainer::TraceRecord&)
    {
        ++static_cast<Host*>(context)->lines;
    }
};

Bytes hex(const char* text)
{
    const ByteArray bytes = ByteArray::fromHex(text);
    return Bytes(bytes.get(), bytes.get() + bytes.size());
}

// The files of a SECCOS 7 card that the start and the card-PIN
// verification read.
std::shared_ptr<CardSim::SimulatedCard> seccosCard(uint32_t seed)
{
    auto card = std::make_shared<CardSim::SimulatedCard>("SECCOS-BENCH", seed);
    const uint16_t mf = CardSim::SimulatedCard::kMasterFile;
    Bytes id(24, 0x11);
    id[23] = 7;
    card->addRecordFile(mf, 0x0003, 0, {id});
    card->addRecordFile(mf, 0x0015, 0, {hex("8302030189022160")});
    card->addPin(0x03, {Bytes(kCardPin, kCardPin + std::strlen(kCardPin)), false, 3, 3, {}});
    card->addDedicatedFile(mf, 0xA000, hex("D2760000254E500100"));
    card->addRecordFile(0xA000, 0x0019, 0x19, {id});
    card->addDedicatedFile(mf, 0xA100, hex("D27600006601"));
    Bytes certificate = hex("30820010");
    certificate.resize(20, 0x00);
    card->addTransparentFile(0xA100, 0xC500, 0, certificate);
    Bytes key = hex("81820010");
    key.resize(20, 0x01);
    card->addTransparentFile(0xA100, 0x0E04, 0, key);
    return card;
}

struct Peer {
    PcscDaemon daemon;
    PcscFixture::VpcdCard first{daemon.vpcdPort()};
    PcscFixture::VpcdCard second{static_cast<uint16_t>(daemon.vpcdPort() + 1)};
    std::shared_ptr<CardSim::SimulatedCard> cards[2] = {seccosCard(1), seccosCard(2)};

    Peer()
    {
        daemon.start();
        first.insert(cards[0]);
        second.insert(cards[1]);
        PcscDaemon::waitForCardState(PcscDaemon::readerName(0), true);
        PcscDaemon::waitForCardState(PcscDaemon::readerName(1), true);
    }
};

Peer& peer()
{
    static Peer instance;
    return instance;
}

// A SECCOS card medium on one vpcd reader: every run starts it anew and
// verifies its card PIN.
class CardSide {
public:
    explicit CardSide(int slot)
        : callbacks_(&host_, &Host::status, &Host::media, &Host::pin, &Host::trace),
          manager_(PcscCardReaderManager::create(callbacks_, 1))
    {
        reader_ = manager_->getCardReader(PcscDaemon::readerName(slot));
        medium_ =
            std::make_unique<SeccosCard>(reader_, callbacks_, true, "card PIN", "signature PIN",
                                         "TAN PIN", "card PUK", "signature PUK");
        run(1);
    }
    ~CardSide()
    {
        medium_.reset();
        reader_->ctExit();
    }
    CardSide(const CardSide&) = delete;
    CardSide& operator=(const CardSide&) = delete;

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            medium_->start();
            medium_->verify();
        }
    }
    uint64_t traceLines() const { return host_.lines; }

private:
    Host host_;
    CallBackContainer callbacks_;
    HeapObjectPtr<PcscCardReaderManager> manager_;
    HeapObjectPtr<AbstractCardReader> reader_;
    std::unique_ptr<SeccosCard> medium_;
};

// The reference: the reset and the APDUs the card side sends, replayed by
// SCardReconnect and SCardTransmit on the caller's thread.
class BareSide {
public:
    BareSide(int slot, std::vector<Bytes> apdus) : apdus_(std::move(apdus))
    {
        SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_);
        SCardConnect(context_, PcscDaemon::readerName(slot).c_str(), SCARD_SHARE_EXCLUSIVE,
                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_, &protocol_);
    }
    ~BareSide()
    {
        SCardDisconnect(card_, SCARD_RESET_CARD);
        SCardReleaseContext(context_);
    }
    BareSide(const BareSide&) = delete;
    BareSide& operator=(const BareSide&) = delete;

    void run(int count)
    {
        unsigned char answer[265];
        for (int i = 0; i < count; ++i) {
            SCardReconnect(card_, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                           SCARD_RESET_CARD, &protocol_);
            const SCARD_IO_REQUEST* pci =
                protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
            for (const Bytes& apdu : apdus_) {
                DWORD length = sizeof answer;
                benchmark::DoNotOptimize(SCardTransmit(card_, pci, apdu.data(),
                                                       static_cast<DWORD>(apdu.size()), nullptr,
                                                       answer, &length));
            }
        }
    }

private:
    std::vector<Bytes> apdus_;
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
};

// The APDUs of one start and verification, as the card saw them.
std::vector<Bytes> recordedApdus()
{
    Peer& p = peer();
    CardSide card(0);
    p.cards[0]->clearLog();
    card.run(1);
    return p.cards[0]->log();
}

void BM_SeccosStartAndVerifyPaired(benchmark::State& state)
{
    const std::vector<Bytes> apdus = recordedApdus();
    PairedReplay::runPaired(
        state, "card_ms", kStarts, kBlock,
        [](int slot) { return std::make_unique<CardSide>(slot); },
        [&apdus](int slot) { return std::make_unique<BareSide>(slot, apdus); });
    state.counters["apdus"] = static_cast<double>(apdus.size());
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_SeccosStartAndVerifyPaired)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

BENCHMARK_MAIN();
