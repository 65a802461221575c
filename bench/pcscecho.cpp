// 1,000 APDUs through the PC/SC reader's sendCardCommand (trace on) beside
// a bare SCardTransmit loop on the same vpcd reader, exclusive and shared.
// Needs its own pcscd: run it through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_pcscecho
//
// Every APDU crosses pcscd and the vpcd connection, so the times follow the
// machine's load closely, and benchmarks run one after the other compare
// badly. The paired benchmarks therefore run both sides at once, each on
// one of the two vpcd readers (swapped every iteration), in alternating
// blocks of 50 APDUs, and report the median over the iterations of the
// ratio reader time / bare time for 1,000 APDUs each ("ratio"); the single
// benchmarks give the plain times. The shared reader holds one transaction
// for as long as it is connected (begun right after the connect), so the
// bare shared loop begins one too: both sides do the same work per APDU.
#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "PcscReader/PcscCardReaderManager.h"

#include "cardsim/SimulatedCard.h"
#include "pcscd/PcscDaemon.h"
#include "pcscd/VpcdCard.h"

#include "PairedReplay.h"

#include <benchmark/benchmark.h>

#include <winscard.h>

#include <memory>
#include <vector>

using namespace SecurityApi;
using PcscFixture::PcscDaemon;

namespace {

constexpr int kApdus = 1000;

struct Host {
    uint64_t lines = 0;
    static void status(void*, int32_t) {}
    static int32_t media(void*, int32_t) { return 0; }
    static int32_t pin(void*, int32_t, CallBackContainer::PinAllocator, char**) { return 1; }
    static void trace(void* context, const CallBackContainer::TraceRecord&)
    {
        ++static_cast<Host*>(context)->lines;
    }
};

struct Peer {
    PcscDaemon daemon;
    PcscFixture::VpcdCard first{daemon.vpcdPort()};
    PcscFixture::VpcdCard second{static_cast<uint16_t>(daemon.vpcdPort() + 1)};

    Peer()
    {
        daemon.start();
        first.insert(std::make_shared<CardSim::SimulatedCard>("BENCH", 1));
        second.insert(std::make_shared<CardSim::SimulatedCard>("BENCH", 2));
        PcscDaemon::waitForCardState(PcscDaemon::readerName(0), true);
        PcscDaemon::waitForCardState(PcscDaemon::readerName(1), true);
    }
};

Peer& peer()
{
    static Peer instance;
    return instance;
}

const unsigned char kSelectMf[] = {0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00};

using PairedReplay::timedRun;

// The reader under test on one vpcd reader: connected by its first
// command, so that the timed APDUs find the card open; the trace callback
// counts its lines.
class ReaderSide {
public:
    ReaderSide(bool shared, int slot)
        : callbacks_(&host_, &Host::status, &Host::media, &Host::pin, &Host::trace),
          manager_(PcscCardReaderManager::create(callbacks_, 1))
    {
        manager_->sharedMode = shared;
        reader_ = manager_->getCardReader(PcscDaemon::readerName(slot));
        reader_->sendCardCommand(command_, "bench");
    }
    ~ReaderSide() { reader_->ctExit(); }
    ReaderSide(const ReaderSide&) = delete;
    ReaderSide& operator=(const ReaderSide&) = delete;

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(reader_->sendCardCommand(command_, "bench"));
        }
    }
    uint64_t traceLines() const { return host_.lines; }

private:
    Host host_;
    CallBackContainer callbacks_;
    HeapObjectPtr<PcscCardReaderManager> manager_;
    HeapObjectPtr<AbstractCardReader> reader_;
    const ByteArray command_{kSelectMf, sizeof kSelectMf};
};

// The reference: SCardTransmit in a loop on the caller's thread.
class BareSide {
public:
    BareSide(bool shared, int slot) : shared_(shared)
    {
        SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_);
        DWORD protocol = 0;
        SCardConnect(context_, PcscDaemon::readerName(slot).c_str(),
                     shared ? SCARD_SHARE_SHARED : SCARD_SHARE_EXCLUSIVE,
                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_, &protocol);
        pci_ = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        if (shared_) {
            SCardBeginTransaction(card_);
        }
    }
    ~BareSide()
    {
        if (shared_) {
            SCardEndTransaction(card_, SCARD_LEAVE_CARD);
        }
        SCardDisconnect(card_, SCARD_RESET_CARD);
        SCardReleaseContext(context_);
    }
    BareSide(const BareSide&) = delete;
    BareSide& operator=(const BareSide&) = delete;

    void run(int count)
    {
        unsigned char answer[265];
        for (int i = 0; i < count; ++i) {
            DWORD length = sizeof answer;
            benchmark::DoNotOptimize(
                SCardTransmit(card_, pci_, kSelectMf, sizeof kSelectMf, nullptr, answer, &length));
        }
    }

private:
    bool shared_;
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    const SCARD_IO_REQUEST* pci_ = nullptr;
};

void sendCardCommand(benchmark::State& state, bool shared)
{
    peer();
    ReaderSide reader(shared, 0);
    for (auto _ : state) {
        state.SetIterationTime(timedRun(reader, kApdus) / 1000.0);
    }
    state.counters["trace_lines"] = static_cast<double>(reader.traceLines());
}

void bareTransmit(benchmark::State& state, bool shared)
{
    peer();
    BareSide bare(shared, 0);
    for (auto _ : state) {
        state.SetIterationTime(timedRun(bare, kApdus) / 1000.0);
    }
}

void paired(benchmark::State& state, bool shared)
{
    constexpr int kBlock = 50;
    peer();
    PairedReplay::runPaired(
        state, "reader_ms", kApdus, kBlock,
        [shared](int slot) { return std::make_unique<ReaderSide>(shared, slot); },
        [shared](int slot) { return std::make_unique<BareSide>(shared, slot); });
}

void BM_SendCardCommandExclusive(benchmark::State& state)
{
    sendCardCommand(state, false);
}
void BM_BareTransmitExclusive(benchmark::State& state)
{
    bareTransmit(state, false);
}
void BM_SendCardCommandShared(benchmark::State& state)
{
    sendCardCommand(state, true);
}
void BM_BareTransmitShared(benchmark::State& state)
{
    bareTransmit(state, true);
}
void BM_PairedExclusive(benchmark::State& state)
{
    paired(state, false);
}
void BM_PairedShared(benchmark::State& state)
{
    paired(state, true);
}

} // namespace

BENCHMARK(BM_BareTransmitExclusive)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_SendCardCommandExclusive)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_BareTransmitShared)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_SendCardCommandShared)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_PairedExclusive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(31);
BENCHMARK(BM_PairedShared)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(31);

BENCHMARK_MAIN();
