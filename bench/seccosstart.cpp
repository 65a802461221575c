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

#include "cardsim/SimulatedCard.h"

#include "PairedReplay.h"
#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;

namespace {

constexpr int kStarts = 20;
constexpr int kBlock = 5;
constexpr const char* kCardPin = "13572468";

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

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&seccosCard);
    return instance;
}

// A SECCOS card medium on one vpcd reader: every run starts it anew and
// verifies its card PIN.
class CardSide {
public:
    explicit CardSide(int slot) : card_(slot, kCardPin) { run(1); }

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            card_.medium().start();
            card_.medium().verify();
        }
    }
    uint64_t traceLines() const { return card_.traceLines(); }

private:
    SeccosBench::SeccosOnVpcd card_;
};

// The reference: the reset and the APDUs the card side sends, replayed by
// SCardReconnect and SCardTransmit on the caller's thread.
class BareSide {
public:
    BareSide(int slot, std::vector<Bytes> apdus) : connection_(slot), apdus_(std::move(apdus)) {}

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            connection_.reset();
            connection_.transmitAll(apdus_);
        }
    }

private:
    SeccosBench::BareConnection connection_;
    std::vector<Bytes> apdus_;
};

void BM_SeccosStartAndVerifyPaired(benchmark::State& state)
{
    const std::vector<Bytes> apdus = SeccosBench::recordedApdus<CardSide>(peer());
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
