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
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/Media.h"
#include "Common/Media/Signer.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "DbSignCard/DbSignCardFactory.h"
#include "PcscReader/PcscCardReaderManager.h"

#include "cardsim/SimulatedCard.h"
#include "pcscd/PcscDaemon.h"
#include "support/DbSignCardImage.h"

#include "BareReplay.h"
#include "PairedReplay.h"
#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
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
// verified and one signature made; the host answers every PIN request and
// counts the trace lines.
class CardSide {
public:
    explicit CardSide(int slot)
        : callbacks_(this, &status, &media, &answerPin, &trace),
          manager_(PcscCardReaderManager::create(callbacks_, 1)),
          reader_(manager_->getCardReader(PcscFixture::PcscDaemon::readerName(slot))),
          factory_(makeHeapObject<DbSignCardFactory>(reader_, callbacks_)),
          key_(KeyIdentifier::create(KeyType::UserSigning, BankingAccount())),
          hash_(factory_->getSigner()->hashData(*key_, ByteArray(std::string("an order"))))
    {
        factory_->getMedia()->start();
        factory_->getMedia()->verify();
        run(1);
    }
    ~CardSide()
    {
        factory_ = nullptr;
        reader_->ctExit();
    }
    CardSide(const CardSide&) = delete;
    CardSide& operator=(const CardSide&) = delete;

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(factory_->getSigner()->signHashValueDefault(*key_, hash_));
        }
    }
    uint64_t traceLines() const { return lines_; }

private:
    static void status(void*, int32_t) {}
    static int32_t media(void*, int32_t) { return 0; }
    static int32_t answerPin(void*, int32_t, CallBackContainer::PinAllocator allocate, char** pin)
    {
        const std::string text(kPin);
        char* copy = static_cast<char*>(allocate(text.size() + 1));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *pin = copy;
        return 0;
    }
    static void trace(void* context, const CallBackContainer::TraceRecord&)
    {
        ++static_cast<CardSide*>(context)->lines_;
    }

    uint64_t lines_ = 0;
    CallBackContainer callbacks_;
    HeapObjectPtr<PcscCardReaderManager> manager_;
    HeapObjectPtr<AbstractCardReader> reader_;
    HeapObjectPtr<DbSignCardFactory> factory_;
    HeapObjectPtr<KeyIdentifier> key_;
    ByteArray hash_;
};

// The APDUs that make a card side ready (start, PIN, the first signature)
// and those of one later signature, as the card saw them.
struct Recorded {
    std::vector<Bytes> setup;
    std::vector<Bytes> run;
};

Recorded recordedApdus()
{
    SeccosBench::TwoVpcdCards& p = peer();
    p.cards[0]->clearLog();
    CardSide card(0);
    Recorded recorded{p.cards[0]->log(), {}};
    p.cards[0]->clearLog();
    card.run(1);
    recorded.run = p.cards[0]->log();
    return recorded;
}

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
    const Recorded apdus = recordedApdus();
    if (selectsOrQueries(apdus.run)) {
        state.SkipWithError("a later signature selects or queries the key again");
        return;
    }
    PairedReplay::runPaired(
        state, "card_ms", kSignatures, kBlock,
        [](int slot) { return std::make_unique<CardSide>(slot); },
        [&apdus](int slot) {
            return std::make_unique<SeccosBench::BareReplay>(slot, apdus.setup, apdus.run);
        });
    state.counters["apdus"] = static_cast<double>(apdus.run.size());
    state.counters["signatures"] = kSignatures;
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_DbSignPssSignaturesPaired)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

BENCHMARK_MAIN();
