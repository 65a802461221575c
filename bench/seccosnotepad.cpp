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
#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/TlvParserAndGenerator.h"
#include "SeccosCard/SeccosBankManager.h"

#include "cardsim/SimulatedCard.h"
#include "support/SeccosCardImage.h"

#include "BareReplay.h"
#include "PairedReplay.h"
#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;

namespace {

constexpr int kRuns = 20;
constexpr int kBlock = 5;
constexpr int kEntries = 20;
constexpr const char* kCardPin = "card1234";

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

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&notepadCard);
    return instance;
}

// The started card with its card PIN verified, on one vpcd reader: every run
// counts the entries with a new bank manager and reads all twenty.
class CardSide {
public:
    explicit CardSide(int slot) : card_(slot, kCardPin)
    {
        card_.medium().start();
        card_.medium().verify();
        run(1);
    }

    void run(int count)
    {
        SeccosCard& medium = card_.medium();
        for (int i = 0; i < count; ++i) {
            medium.clearSelection();
            SeccosBankManager banks(&medium);
            const int32_t entries = banks.getBankCount();
            for (int32_t n = 1; n <= entries; ++n) {
                benchmark::DoNotOptimize(banks.getBankingAccount(n));
            }
        }
    }
    uint64_t traceLines() const { return card_.traceLines(); }

private:
    SeccosBench::SeccosOnVpcd card_;
};

// The reference: the card PIN verified once, then the APDUs of the card
// side's run replayed by SCardTransmit on the caller's thread.
std::unique_ptr<SeccosBench::BareReplay> bareSide(int slot, const std::vector<Bytes>& apdus)
{
    const ByteArray verify =
        CardBaseFunctions::verifyApdu(0x03, ByteArray(std::string_view(kCardPin)));
    return std::make_unique<SeccosBench::BareReplay>(
        slot, std::vector<Bytes>{Bytes(verify.get(), verify.get() + verify.size())}, apdus);
}

// The APDUs of one run, as the card saw them.
std::vector<Bytes> recordedApdus()
{
    SeccosBench::TwoVpcdCards& p = peer();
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
        [&apdus](int slot) { return bareSide(slot, apdus); });
    state.counters["apdus"] = static_cast<double>(apdus.size());
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_SeccosNotepadPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

BENCHMARK_MAIN();
