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
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/Media.h"
#include "Common/Media/Signer.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "DesTyp1Card/DesTyp1CardFactory.h"
#include "PcscReader/PcscCardReaderManager.h"

#include "cardsim/SimulatedCard.h"
#include "pcscd/PcscDaemon.h"
#include "support/DesTyp1CardImage.h"

#include "BareReplay.h"
#include "PairedReplay.h"
#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;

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
// verified and one signature made; the host answers every PIN request and
// counts the trace lines.
class CardSide {
public:
    explicit CardSide(int slot)
        : callbacks_(this, &status, &media, &answerPin, &trace),
          manager_(PcscCardReaderManager::create(callbacks_, 1)),
          reader_(manager_->getCardReader(PcscFixture::PcscDaemon::readerName(slot))),
          factory_(makeHeapObject<DesTyp1CardFactory>(reader_, callbacks_)),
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
    HeapObjectPtr<DesTyp1CardFactory> factory_;
    HeapObjectPtr<KeyIdentifier> key_;
    ByteArray hash_;
};

// The APDUs that make a card side ready (start, PIN, the first signature)
// and those of one signature, as the card saw them.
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

void BM_DesTyp1SignaturesPaired(benchmark::State& state)
{
    const Recorded apdus = recordedApdus();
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
BENCHMARK(BM_DesTyp1SignaturesPaired)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

BENCHMARK_MAIN();
