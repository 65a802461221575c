// A bank-record write of a BDB card with flags 0: the terminal code (VERIFY
// of the EG-PIN) and the UPDATE RECORD of the 154-byte record, through the
// PC/SC reader (trace on), beside a bare replay of the same APDUs by
// SCardTransmit, on the vpcd readers of a private pcscd. Run it through the
// launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_bdbrecordwrite
//
// Both sides run at once, each on one of the two vpcd readers (swapped every
// iteration), in alternating blocks; the median over the iterations of the
// ratio card time / bare time is reported ("ratio").
#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_BNK.h"
#include "CardCommon/CardBaseFunctions.h"
#include "Common/Media/CallBackContainer.h"
#include "PcscReader/PcscCardReaderManager.h"

#include "cardsim/SimulatedCard.h"
#include "support/BdbCardImage.h"

#include "BareReplay.h"
#include "PairedReplay.h"
#include "SeccosOnVpcd.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using CardSim::Bytes;

namespace {

constexpr int kRuns = 40;
constexpr int kBlock = 10;
constexpr uint16_t kRecord = 1;

// A variant-2 card with set codes: the EG-PIN is the standard code.
std::shared_ptr<CardSim::SimulatedCard> bdbCard(uint32_t seed)
{
    ZsTest::BdbImage::Options options;
    options.seed = seed;
    options.initialPin = false;
    options.initialEgPin = false;
    return ZsTest::BdbImage::make(options);
}

SeccosBench::TwoVpcdCards& peer()
{
    static SeccosBench::TwoVpcdCards instance(&bdbCard);
    return instance;
}

// The started card on one vpcd reader with a loaded bank record: every run
// writes it once.
class CardSide {
public:
    explicit CardSide(int slot)
        : callbacks_(this, &status, &media, &noPin, &trace),
          manager_(PcscCardReaderManager::create(callbacks_, 1)),
          reader_(manager_->getCardReader(PcscFixture::PcscDaemon::readerName(slot))),
          medium_(std::make_unique<BdbCard>(reader_, callbacks_, 0))
    {
        medium_->start();
        bnk_ = medium_->getDF_BANKING()->getEF_BNK();
        bnk_->setBankCode(kRecord, ByteArray(std::string("10020030")));
        bnk_->setUserId(kRecord, ByteArray(std::string("USER1")));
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
            bnk_->writeRecord(kRecord);
        }
    }
    uint64_t traceLines() const { return lines_; }

private:
    static void status(void*, int32_t) {}
    static int32_t media(void*, int32_t) { return 0; }
    // The write needs no PIN; a request would be a fault of the run.
    static int32_t noPin(void*, int32_t, CallBackContainer::PinAllocator, char**) { return 1; }
    static void trace(void* context, const CallBackContainer::TraceRecord&)
    {
        ++static_cast<CardSide*>(context)->lines_;
    }

    uint64_t lines_ = 0;
    CallBackContainer callbacks_;
    HeapObjectPtr<PcscCardReaderManager> manager_;
    HeapObjectPtr<AbstractCardReader> reader_;
    std::unique_ptr<BdbCard> medium_;
    BdbCardDF_BANKING_EF_BNK* bnk_ = nullptr;
};

// The reference: DF_BANKING selected once, then the APDUs of the card side's
// run replayed by SCardTransmit on the caller's thread.
std::unique_ptr<SeccosBench::BareReplay> bareSide(int slot, const std::vector<Bytes>& apdus)
{
    const ByteArray select =
        CardBaseFunctions::selectApplicationApdu(ByteArray::fromHex("D27600007448420110"));
    return std::make_unique<SeccosBench::BareReplay>(
        slot, std::vector<Bytes>{Bytes(select.get(), select.get() + select.size())}, apdus);
}

void BM_BdbRecordWritePaired(benchmark::State& state)
{
    const std::vector<Bytes> apdus = SeccosBench::recordedApdus<CardSide>(peer());
    PairedReplay::runPaired(
        state, "card_ms", kRuns, kBlock, [](int slot) { return std::make_unique<CardSide>(slot); },
        [&apdus](int slot) { return bareSide(slot, apdus); });
    state.counters["apdus"] = static_cast<double>(apdus.size());
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_BdbRecordWritePaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

BENCHMARK_MAIN();
