// 1,000 APDUs through the PC/SC reader's sendCardCommand (trace on) beside
// a bare SCardTransmit loop on the same vpcd reader, exclusive and shared.
// Needs its own pcscd: run it through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_pcscecho
#include "CardCommon/AbstractCardReader.h"
#include "Common/CallBackContainer.h"
#include "PcscReader/PcscCardReaderManager.h"

#include "cardsim/SimulatedCard.h"
#include "pcscd/PcscDaemon.h"
#include "pcscd/VpcdCard.h"

#include <benchmark/benchmark.h>

#include <winscard.h>

#include <memory>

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
    PcscFixture::VpcdCard card{daemon.vpcdPort()};

    Peer()
    {
        daemon.start();
        auto simulated = std::make_shared<CardSim::SimulatedCard>("BENCH", 1);
        card.insert(simulated);
        PcscDaemon::waitForCardState(PcscDaemon::readerName(0), true);
    }
};

Peer& peer()
{
    static Peer instance;
    return instance;
}

const unsigned char kSelectMf[] = {0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00};

void sendCardCommand(benchmark::State& state, bool shared)
{
    peer();
    Host host;
    CallBackContainer callbacks(&host, &Host::status, &Host::media, &Host::pin, &Host::trace);
    auto manager = PcscCardReaderManager::create(callbacks, 1);
    manager->sharedMode = shared;
    auto reader = manager->getCardReader(PcscDaemon::readerName(0));
    const ByteArray command(kSelectMf, sizeof kSelectMf);
    reader->sendCardCommand(command, "bench");
    for (auto _ : state) {
        for (int i = 0; i < kApdus; ++i) {
            benchmark::DoNotOptimize(reader->sendCardCommand(command, "bench"));
        }
    }
    reader->ctExit();
    state.counters["trace_lines"] = static_cast<double>(host.lines);
}

void bareTransmit(benchmark::State& state, bool shared)
{
    peer();
    SCARDCONTEXT context = 0;
    SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    SCardConnect(context, PcscDaemon::readerName(0).c_str(),
                 shared ? SCARD_SHARE_SHARED : SCARD_SHARE_EXCLUSIVE,
                 SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol);
    const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    unsigned char answer[265];
    for (auto _ : state) {
        for (int i = 0; i < kApdus; ++i) {
            DWORD length = sizeof answer;
            benchmark::DoNotOptimize(
                SCardTransmit(card, pci, kSelectMf, sizeof kSelectMf, nullptr, answer, &length));
        }
    }
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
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

} // namespace

BENCHMARK(BM_BareTransmitExclusive)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_SendCardCommandExclusive)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_BareTransmitShared)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_SendCardCommandShared)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

BENCHMARK_MAIN();
