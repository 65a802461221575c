// Signatures of a DES type-1 card (UPDATE RECORD of the hash's right part,
// the secure-messaging READ RECORD of its MAC, the counter read and
// written) through the PC/SC reader (trace on), beside a bare replay of the
// same APDUs by SCardTransmit, on the vpcd readers of a private pcscd. Run
// it through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_destyp1sign
//
// As in the SECCOS signature benchmark, both sides run at once, each on one
// of the two vpcd readers (swapped every iteration), in alternating blocks
// of 1000 signatures each; the median over the iterations of the ratio card
// time / bare time is reported ("ratio").
#include "DesTyp1Card/DesTyp1CardFactory.h"

#include "cardsim/SimulatedCard.h"
#include "support/DesTyp1CardImage.h"

#include "BareReplay.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

constexpr int kSignatures = 1000;
constexpr int kBlock = 100;
constexpr const char* kPin = "24680";

std::shared_ptr<CardSim::SimulatedCard> desCard(uint32_t seed)
{
    ZsTest::DesTyp1Image::Options options;
    options.seed = seed;
    options.pin = kPin;
    options.counter = 0;
    return ZsTest::DesTyp1Image::make(options).card;
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&desCard);
    return instance;
}

// The card's factory on one vpcd reader through the PC/SC reader, the PIN
// verified and one signature made.
using CardSide = SeccosBench::FactorySigningSide<DesTyp1CardFactory>;

void BM_DesTyp1SignaturesPaired(benchmark::State& state)
{
    const SeccosBench::RecordedRun apdus =
        SeccosBench::recordedSetupAndRun<CardSide>(peer(), std::string(kPin));
    SeccosBench::runPairedWithReplay<CardSide>(state, kSignatures, kBlock, apdus,
                                               std::string(kPin));
    state.counters["signatures"] = kSignatures;
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_DesTyp1SignaturesPaired)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

BENCHMARK_MAIN();
