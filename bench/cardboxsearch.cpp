// A repeated reader search and card start of the HBCI chip-card box, with
// the reader remembered from the box's first search and the card type that
// started last tried first, on the two vpcd readers of a private pcscd that
// both hold a SECCOS 7 card: the box opens only the remembered reader.
// Beside it, the APDUs that one search sent to its card are replayed through
// a bare SCardConnect / SCardTransmit / SCardDisconnect each run, on the other
// reader. Both sides run in alternating blocks, swapped between the readers
// every iteration; the median ratio box time / bare time is "ratio". Run it
// through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_cardboxsearch
#include "Core/Logger.h"
#include "Core/Registry.h"
#include "Core/RegistryHolder.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/CardSecurityBoxFactoryHBCI.h"
#include "SecurityBox/CidChecker.h"

#include "cardsim/SimulatedCard.h"
#include "support/SeccosCardImage.h"
#include "support/SettingsSandbox.h"

#include "BareReplay.h"
#include "PairedReplay.h"
#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using CardSim::Bytes;

namespace {

constexpr int kRuns = 20;
constexpr int kBlock = 5;

std::shared_ptr<CardSim::SimulatedCard> seccos7Card(uint32_t seed)
{
    ZsTest::SeccosImage::Options options;
    options.seed = seed;
    return ZsTest::SeccosImage::make(options);
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&seccos7Card);
    return instance;
}

// The box with its first search done on reader `slot`, which the registry
// then remembers.
class BoxSide {
public:
    explicit BoxSide(int slot)
        : box_(CardSecurityBoxFactoryHBCI().createSecurityBox(
              std::nullopt, SignatureKindAuthentication, 0,
              SecurityApi::makeHeapObject<CidChecker>("", ""),
              SecurityApi::makeHeapObject<InputParameters>(), nullptr, nullptr, "", 0, 2, 0))
    {
        writeRegistryString(Platform::SettingsHive::CurrentUser,
                            std::string(RegistryHolder::ProductKey), "LastCardReader",
                            PcscFixture::PcscDaemon::readerName(slot));
        box_->initCardReader(nullptr);
    }
    ~BoxSide() { box_->releaseCardReader(); }

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            box_->initCardReader(nullptr);
        }
    }
    uint64_t traceLines() const { return 0; }

private:
    SecurityApi::HeapObjectPtr<BaseSecurityBox> box_;
};

// The recorded APDUs, each run on a connection of its own.
class BareSide {
public:
    BareSide(int slot, const std::vector<Bytes>& apdus) : slot_(slot), apdus_(apdus) {}

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            SeccosBench::BareReplay replay(slot_, {}, apdus_);
            replay.run(1);
        }
    }

private:
    int slot_;
    const std::vector<Bytes>& apdus_;
};

// The APDUs of one repeated search on reader 0, and how many reached the
// card in the other reader meanwhile (none: that reader is not opened).
struct Recorded {
    std::vector<Bytes> apdus;
    size_t otherReaderApdus = 0;
};

Recorded recordedSearch()
{
    SeccosBench::TwoVpcdCards& p = peer();
    BoxSide box(0);
    p.cards[0]->clearLog();
    p.cards[1]->clearLog();
    box.run(1);
    return {p.cards[0]->log(), p.cards[1]->log().size()};
}

void BM_CardBoxRepeatedSearchPaired(benchmark::State& state)
{
    const ZsTest::SettingsSandbox settings;
    const Recorded recorded = recordedSearch();
    const std::vector<Bytes>& apdus = recorded.apdus;
    PairedReplay::runPaired(
        state, "box_ms", kRuns, kBlock, [](int slot) { return std::make_unique<BoxSide>(slot); },
        [&apdus](int slot) { return std::make_unique<BareSide>(slot, apdus); });
    state.counters["apdus"] = static_cast<double>(apdus.size());
    state.counters["other_reader_apdus"] = static_cast<double>(recorded.otherReaderApdus);
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_CardBoxRepeatedSearchPaired)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

BENCHMARK_MAIN();
