// PSS signatures of a DbSign card (the signing key's environment, the block
// in two pieces, COMPUTE DIGITAL SIGNATURE and its GET RESPONSE) through the
// PC/SC reader (trace on), beside a bare replay of the same APDUs by
// SCardTransmit, on the vpcd readers of a private pcscd. Run it through the
// launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_dbsignpss
//
// As in the other card benchmarks, both sides run at once, each on one of
// the two vpcd readers (swapped every iteration), in alternating blocks of
// 100 signatures each; the median over the iterations of the ratio card
// time / bare time is reported ("ratio"). A signature after the first sends
// no SELECT and no key query (the card keeps its key); the benchmark stops
// with an error when one does.
#include "DbSignCard/DbSignCardFactory.h"

#include "cardsim/SimulatedCard.h"
#include "support/DbSignCardImage.h"

#include "BareReplay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;

namespace {

constexpr int kSignatures = 100;
constexpr int kBlock = 10;
constexpr const char* kPin = "24680135";

std::shared_ptr<CardSim::SimulatedCard> dbSignCard(uint32_t seed)
{
    ZsTest::DbSignImage::Options options;
    options.seed = seed;
    options.pin = kPin;
    return ZsTest::DbSignImage::make(options).card;
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&dbSignCard);
    return instance;
}

// The card's factory on one vpcd reader through the PC/SC reader, the PIN
// verified and one signature made.
using CardSide = SeccosBench::FactorySigningSide<DbSignCardFactory>;

// A SELECT (00 A4) or a key query (80 3A) among the commands.
bool selectsOrQueries(const std::vector<Bytes>& commands)
{
    return std::any_of(commands.begin(), commands.end(), [](const Bytes& command) {
        return command.size() >= 2 && ((command[0] == 0x00 && command[1] == 0xA4) ||
                                       (command[0] == 0x80 && command[1] == 0x3A));
    });
}

void BM_DbSignPssSignaturesPaired(benchmark::State& state)
{
    const SeccosBench::RecordedRun apdus =
        SeccosBench::recordedSetupAndRun<CardSide>(peer(), std::string(kPin));
    if (selectsOrQueries(apdus.run)) {
        state.SkipWithError("a later signature selects or queries the key again");
        return;
    }
    SeccosBench::runPairedWithReplay<CardSide>(state, kSignatures, kBlock, apdus,
                                               std::string(kPin));
    state.counters["signatures"] = kSignatures;
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_DbSignPssSignaturesPaired)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

BENCHMARK_MAIN();
