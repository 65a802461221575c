// The bank entries of a SECCOS card with the card PIN verified: the count
// and twenty entries (one selection, 20 + 20 READ RECORD) through the PC/SC
// reader (trace on), beside a bare replay of the same APDUs by
// SCardTransmit, on the vpcd readers of a private pcscd. Run it through the
// launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_seccosnotepad
//
// Both sides run at once, each on one of the two vpcd readers (swapped every
// iteration), in alternating blocks; the median over the iterations of the
// ratio card time / bare time is reported ("ratio").
#include "CardCommon/AbstractCardReader.h"
#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/TlvParserAndGenerator.h"
#include "Common/Media/CallBackContainer.h"
#include "PcscReader/PcscCardReaderManager.h"
#include "SeccosCard/SeccosBankManager.h"
#include "SeccosCard/SeccosCard.h"

#include "cardsim/SimulatedCard.h"
#include "pcscd/PcscDaemon.h"
#include "pcscd/VpcdCard.h"
#include "support/SeccosCardImage.h"

#include "PairedReplay.h"

#include <benchmark/benchmark.h>

#include <winscard.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;
using PcscFixture::PcscDaemon;

namespace {

constexpr int kRuns = 20;
constexpr int kBlock = 5;
constexpr int kEntries = 20;
constexpr const char* kCardPin = "card1234";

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

ByteArray tlv(unsigned char tag, ByteArray value)
{
    TlvParserAndGenerator::encapsulate(value, ByteArray(tag));
    return value;
}

ByteArray text(const char* value)
{
    return ByteArray(std::string_view(value));
}

ByteArray joined(std::initializer_list<ByteArray> parts)
{
    ByteArray out;
    for (const ByteArray& part : parts) {
        out.append(part);
    }
    return out;
}

// A "002" bank entry of bank code 10020030.
Bytes bankEntry()
{
    const ByteArray entry = tlv(
        0xF0, joined({tlv(0xC0, text("002")),
                      tlv(0xE1, joined({tlv(0xC2, text("280")), tlv(0xC3, text("10020030")),
                                        tlv(0xC5, ByteArray(static_cast<unsigned char>(0x01)))})),
                      tlv(0xE2, joined({tlv(0xC6, ByteArray(static_cast<unsigned char>(0x02))),
                                        tlv(0xC7, text("hbci.bank.de"))})),
                      tlv(0xE3, joined({tlv(0xC8, text("USER1")),
                                        tlv(0xCA, text("007001007001007001"))}))}));
    return Bytes(entry.get(), entry.get() + entry.size());
}

// A SECCOS 7 card whose twenty notepad records hold bank entries.
std::shared_ptr<CardSim::SimulatedCard> notepadCard(uint32_t seed)
{
    ZsTest::SeccosImage::Options options;
    options.seed = seed;
    options.notepadRecords = kEntries;
    for (size_t n = 1; n <= kEntries; ++n) {
        options.notepadContent.push_back({n, bankEntry()});
    }
    return ZsTest::SeccosImage::make(options);
}

struct Peer {
    PcscDaemon daemon;
    PcscFixture::VpcdCard first{daemon.vpcdPort()};
    PcscFixture::VpcdCard second{static_cast<uint16_t>(daemon.vpcdPort() + 1)};
    std::shared_ptr<CardSim::SimulatedCard> cards[2] = {notepadCard(1), notepadCard(2)};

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

// The started card with its card PIN verified, on one vpcd reader: every run
// counts the entries with a new bank manager and reads all twenty.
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
        medium_->start();
        medium_->verify();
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
            medium_->clearSelection();
            SeccosBankManager banks(medium_.get());
            const int32_t entries = banks.getBankCount();
            for (int32_t n = 1; n <= entries; ++n) {
                benchmark::DoNotOptimize(banks.getBankingAccount(n));
            }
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

// The reference: the card PIN verified once, then the APDUs of the card
// side's run replayed by SCardTransmit on the caller's thread.
class BareSide {
public:
    BareSide(int slot, std::vector<Bytes> apdus) : apdus_(std::move(apdus))
    {
        SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_);
        DWORD protocol = 0;
        SCardConnect(context_, PcscDaemon::readerName(slot).c_str(), SCARD_SHARE_EXCLUSIVE,
                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_, &protocol);
        pci_ = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        const ByteArray verify =
            CardBaseFunctions::verifyApdu(0x03, ByteArray(std::string_view(kCardPin)));
        transmit(Bytes(verify.get(), verify.get() + verify.size()));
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
        for (int i = 0; i < count; ++i) {
            for (const Bytes& apdu : apdus_) {
                transmit(apdu);
            }
        }
    }

private:
    void transmit(const Bytes& apdu)
    {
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

// The APDUs of one run, as the card saw them.
std::vector<Bytes> recordedApdus()
{
    Peer& p = peer();
    CardSide card(0);
    p.cards[0]->clearLog();
    card.run(1);
    return p.cards[0]->log();
}

void BM_SeccosNotepadPaired(benchmark::State& state)
{
    const std::vector<Bytes> apdus = recordedApdus();
    PairedReplay::runPaired(
        state, "card_ms", kRuns, kBlock, [](int slot) { return std::make_unique<CardSide>(slot); },
        [&apdus](int slot) { return std::make_unique<BareSide>(slot, apdus); });
    state.counters["apdus"] = static_cast<double>(apdus.size());
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_SeccosNotepadPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

BENCHMARK_MAIN();
