// One HHD-UC TAN procedure (computeHhducTAN and finalizeHhducTAN of the
// Secoder application, trace on) through pcscd and our reader driver, beside
// a bare replay of the two tunnelled commands by SCardTransmit on another
// reader of the same driver. Run it through the launcher,
//   build/release/tools/pcscd/zs_pcscd_launcher build/release/bench/zs_bench_secoderhhduc
//
// As in the PC/SC echo benchmark, both sides run at once, each on one of
// two Secoder readers of the driver (FF 91 tunnel, swapped every
// iteration), in alternating blocks, and the median over the iterations of
// the ratio application time / bare time is reported ("ratio"). Each
// application asks its reader for the description once, before the timed
// runs. Finalising closes the connection to the reader, so every procedure
// of the application side connects anew; the second pair's bare side does
// the same (context, connection, the two commands, disconnection), which
// shows how much of the difference the new connection is. The third pair's
// bare side reconnects as the reader does: after connecting it reads the
// card's ATR by SCardStatus, which the reader traces and checks at every
// connection (two more messages to pcscd).
#include "CardCommon/AbstractCardReader.h"
#include "Common/Media/CallBackContainer.h"
#include "PcscReader/PcscCardReaderManager.h"
#include "SeccosCard/ChipTanChallenge.h"
#include "SeccosCard/SecoderBaseApplication.h"

#include "cardsim/SimulatedCard.h"
#include "pcscd/PcscDaemon.h"
#include "pcscdriver/ReaderServer.h"

#include "DriverReaders.h"

#include <benchmark/benchmark.h>

#include <winscard.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using PcscFixture::PcscDaemon;

namespace {

constexpr int kProcedures = 40;
constexpr int kBlock = 5;
const std::vector<std::string> kProfiles = {"chiptan", "tunnel"};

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

std::vector<std::shared_ptr<CardSim::SimulatedCard>> benchCards()
{
    return {std::make_shared<CardSim::SimulatedCard>("BENCH", 1),
            std::make_shared<CardSim::SimulatedCard>("BENCH", 1)};
}

struct Peer {
    SecoderBench::DriverReaders readers{kProfiles, benchCards()};
    std::string names[2] = {SecoderBench::readerNameOf(kProfiles[0]),
                            SecoderBench::readerNameOf(kProfiles[1])};
};

Peer& peer()
{
    static Peer instance;
    return instance;
}

const ByteArray& challenge()
{
    static const ByteArray bytes =
        ChipTanChallenge::build(4, "1234567", "DE12500105170648489890", "150,00", "");
    return bytes;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The Secoder application on one reader; it reads the description once.
class ApplicationSide {
public:
    explicit ApplicationSide(int slot)
        : callbacks_(&host_, &Host::status, &Host::media, &Host::pin, &Host::trace),
          manager_(PcscCardReaderManager::create(callbacks_, 1))
    {
        reader_ = manager_->getCardReader(peer().names[slot]);
        application_ = SecoderBaseApplication::create(reader_, callbacks_);
        application_->isChipTanSupported();
        run(1);
    }
    ~ApplicationSide() { reader_->ctExit(); }
    ApplicationSide(const ApplicationSide&) = delete;
    ApplicationSide& operator=(const ApplicationSide&) = delete;

    void run(int count)
    {
        for (int i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(application_->computeHhducTAN(challenge()).getTan());
            benchmark::DoNotOptimize(application_->finalizeHhducTAN(false));
        }
    }
    uint64_t traceLines() const { return host_.lines; }

private:
    Host host_;
    CallBackContainer callbacks_;
    HeapObjectPtr<PcscCardReaderManager> manager_;
    HeapObjectPtr<AbstractCardReader> reader_;
    HeapObjectPtr<SecoderBaseApplication> application_;
};

// How the bare side connects: once, anew for every procedure, or anew with
// the ATR read as the reader reads it.
enum class Reconnect { Never, Connect, ConnectAndReadAtr };

// The reference: the tunnelled TAN and finalise commands by SCardTransmit
// on one connection.
class BareSide {
public:
    BareSide(int slot, Reconnect mode)
        : name_(peer().names[slot]), reconnecting_(mode != Reconnect::Never),
          readsAtr_(mode == Reconnect::ConnectAndReadAtr)
    {
        open();
        const ByteArray& data = challenge();
        const uint32_t length = data.size() + 8;
        tan_ = {0xFF,
                0x91,
                0x06,
                0x00,
                0x00,
                static_cast<unsigned char>(length >> 8),
                static_cast<unsigned char>(length),
                0x00,
                0x00,
                0x00,
                0x00,
                0x01,
                0x00,
                static_cast<unsigned char>(data.size() >> 8),
                static_cast<unsigned char>(data.size())};
        tan_.insert(tan_.end(), data.get(), data.get() + data.size());
        tan_.push_back(0x00);
        tan_.push_back(0x00);
        finalize_ = {0xFF, 0x91, 0x07, 0x00, 0x00, 0x00, 0x06, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    }
    ~BareSide() { close(); }
    BareSide(const BareSide&) = delete;
    BareSide& operator=(const BareSide&) = delete;

    void run(int count)
    {
        unsigned char answer[265];
        for (int i = 0; i < count; ++i) {
            if (reconnecting_) {
                open();
            }
            for (const std::vector<unsigned char>* command : {&tan_, &finalize_}) {
                DWORD length = sizeof answer;
                benchmark::DoNotOptimize(SCardTransmit(card_, pci_, command->data(),
                                                       static_cast<DWORD>(command->size()), nullptr,
                                                       answer, &length));
            }
            if (reconnecting_) {
                close();
            }
        }
    }

private:
    void open()
    {
        if (card_ != 0) {
            return;
        }
        SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_);
        DWORD protocol = 0;
        SCardConnect(context_, name_.c_str(), SCARD_SHARE_EXCLUSIVE,
                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_, &protocol);
        if (readsAtr_) {
            char reader[265];
            DWORD readerLength = sizeof reader;
            unsigned char atr[265];
            DWORD atrLength = sizeof atr;
            benchmark::DoNotOptimize(
                SCardStatus(card_, reader, &readerLength, nullptr, &protocol, atr, &atrLength));
        }
        pci_ = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    }
    void close()
    {
        if (card_ == 0) {
            return;
        }
        SCardDisconnect(card_, SCARD_RESET_CARD);
        SCardReleaseContext(context_);
        card_ = 0;
        context_ = 0;
    }

    std::string name_;
    bool reconnecting_;
    bool readsAtr_;
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    const SCARD_IO_REQUEST* pci_ = nullptr;
    std::vector<unsigned char> tan_;
    std::vector<unsigned char> finalize_;
};

template <class Side> double timedRun(Side& side, int count)
{
    const auto start = Clock::now();
    side.run(count);
    return millisecondsSince(start);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void paired(benchmark::State& state, Reconnect mode)
{
    peer();
    std::vector<double> applicationMs;
    std::vector<double> bareMs;
    std::vector<double> ratios;
    uint64_t traceLines = 0;
    int slot = 0;
    for (auto _ : state) {
        state.PauseTiming();
        double applicationTime = 0;
        double bareTime = 0;
        {
            ApplicationSide application(slot);
            BareSide bare(1 - slot, mode);
            for (int block = 0; block < kProcedures / kBlock; ++block) {
                if (block % 2 == 0) {
                    applicationTime += timedRun(application, kBlock);
                    bareTime += timedRun(bare, kBlock);
                } else {
                    bareTime += timedRun(bare, kBlock);
                    applicationTime += timedRun(application, kBlock);
                }
            }
            traceLines += application.traceLines();
        }
        slot = 1 - slot;
        applicationMs.push_back(applicationTime);
        bareMs.push_back(bareTime);
        ratios.push_back(applicationTime / bareTime);
        state.ResumeTiming();
        state.SetIterationTime(applicationTime / 1000.0);
    }
    state.counters["application_ms"] = median(applicationMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["ratio"] = median(ratios);
    state.counters["trace_lines"] = static_cast<double>(traceLines);
}

void BM_HhducTanPaired(benchmark::State& state)
{
    paired(state, Reconnect::Never);
}
void BM_HhducTanPairedReconnecting(benchmark::State& state)
{
    paired(state, Reconnect::Connect);
}
void BM_HhducTanPairedReconnectingWithAtr(benchmark::State& state)
{
    paired(state, Reconnect::ConnectAndReadAtr);
}

} // namespace

// An odd count of pairs, so that the median ratio is one measured pair.
BENCHMARK(BM_HhducTanPaired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_HhducTanPairedReconnecting)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);
BENCHMARK(BM_HhducTanPairedReconnectingWithAtr)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

BENCHMARK_MAIN();
