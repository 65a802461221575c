// 100 XML POSTs of 2 KB each through the ActiveX test control in the control
// host, against the same requests sent by the host's own HTTP client, in the
// same run and to the same local server. The control's path adds its own:
// the worker, the task queue of the apartment thread, the URL moniker with
// the apartment's wait for its socket and the notifications through the
// apartment's queue, and the handler's completion of each request. The
// paired benchmark runs both in each round and reports the median of the
// rounds' ratios.
#include "BankHttpServer.h"
#include "ControlHost.h"
#include "XmlPostBench.h"

#include "platform/ComRuntime.h"
#include "platform/HttpClient.h"

#include "support/SettingsSandbox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

using ZsFakeBrowser::BankHttpServer;

namespace {

constexpr int kPosts = 100;

// The test library's control.
constexpr Com::CLSID kTestControl = {
    0x7C3D5E11, 0x51A2, 0x4B7F, {0x8E, 0x64, 0x21, 0x0A, 0x91, 0x3C, 0x01, 0x7E}};

using XmlPostBench::Clock;
using XmlPostBench::document;
using XmlPostBench::seconds;

// The XML POSTs the server has answered so far: the runs wait on it, where
// a copy of the server's record of every request would take longer with
// each run and hold up the server meanwhile.
std::atomic<size_t>& xmlPostsAnswered()
{
    static std::atomic<size_t> count{0};
    return count;
}

BankHttpServer& server()
{
    static BankHttpServer bank(
        [echo = XmlPostBench::echoAt("/bank/xml")](const BankHttpServer::Request& request) {
            if (request.path == "/bank/xml") {
                ++xmlPostsAnswered();
            }
            return echo(request);
        });
    return bank;
}

// The apartment of the calling thread with the test library registered in a
// settings sandbox, for as long as it lives.
class Apartment {
public:
    Apartment()
    {
        Com::coInitialize();
        registered_ = Com::succeeded(ZsTest::ControlHost::registerLibrary(ZS_ACTIVEX_TEST_LIBRARY));
    }
    ~Apartment() { Com::coUninitialize(); }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

    bool registered() const noexcept { return registered_; }

private:
    const ZsTest::SettingsSandbox settings_;
    bool registered_ = false;
};

// One run of the test control that sends the document kPosts times and then
// posts its result: the time from its first request reaching the server to
// the result's frame load, or none when the run went wrong.
std::optional<Clock::duration> runThroughUrlMonikers(BankHttpServer& bank, const std::string& xml)
{
    const size_t before = xmlPostsAnswered();
    Clock::duration took{};
    bool done = false;
    {
        ZsTest::ControlHost host(bank.url("/bank/page"));
        const Com::HRESULT opened =
            host.open(kTestControl, {{"Type", "application/x-quenor-sealkit-ebics-software"},
                                     {"ReturnURL", "/result"},
                                     {"SecMsgURL", "xml"},
                                     {"SecMsgFirstCommand", xml},
                                     {"SecMsgFirstCommandRef", std::to_string(kPosts)},
                                     {"ModeFlags", "TestModeXmlPost,TestModeXmlPostRepeat"}});
        // The run starts (dialog, parameter check) until its first request
        // reaches the server; the posts are timed from there.
        host.runUntil([&] { return xmlPostsAnswered() > before; }, std::chrono::seconds(60));
        const Clock::time_point start = Clock::now();
        done = Com::succeeded(opened) &&
               host.runUntil([&] { return !host.navigations().empty(); }, std::chrono::seconds(60));
        took = Clock::now() - start;
    }
    if (!done || xmlPostsAnswered() != before + kPosts) {
        return std::nullopt;
    }
    return took;
}

// The same requests from the host's own client, or none when the server did
// not echo the document: as many as the control's timed part sends, whose
// first request is on the way when the timing starts.
std::optional<Clock::duration> runThroughTheClient(BankHttpServer& bank, const std::string& xml)
{
    return XmlPostBench::postThroughTheClient(bank, "/bank/xml", xml, kPosts - 1,
                                              {"Content-Type", ""});
}

void BM_XmlPostsThroughUrlMonikers(benchmark::State& state)
{
    const Apartment apartment;
    if (!apartment.registered()) {
        state.SkipWithError("the test library does not register");
        return;
    }
    BankHttpServer& bank = server();
    const std::string xml = document();
    XmlPostBench::timeEachRun(
        state, [&] { return runThroughUrlMonikers(bank, xml); },
        "the run did not post its result after its XML POSTs");
}

void BM_XmlPostsThroughTheHostsClient(benchmark::State& state)
{
    BankHttpServer& bank = server();
    const std::string xml = document();
    XmlPostBench::timeEachRun(
        state, [&] { return runThroughTheClient(bank, xml); },
        "the server did not echo the document");
}

// Both in every round, one right after the other, so that a machine whose
// load changes while the benchmark runs weighs on both alike; the iteration
// time is the monikers', "ratio" the median over the rounds of the
// monikers' time over the client's.
void BM_XmlPostsPaired(benchmark::State& state)
{
    const Apartment apartment;
    if (!apartment.registered()) {
        state.SkipWithError("the test library does not register");
        return;
    }
    BankHttpServer& bank = server();
    const std::string xml = document();
    std::vector<double> ratios;
    double client = 0;
    for (auto _ : state) {
        const std::optional<Clock::duration> throughMonikers = runThroughUrlMonikers(bank, xml);
        const std::optional<Clock::duration> throughClient = runThroughTheClient(bank, xml);
        if (!throughMonikers || !throughClient) {
            state.SkipWithError("a run went wrong");
            return;
        }
        ratios.push_back(seconds(*throughMonikers) / seconds(*throughClient));
        client += seconds(*throughClient);
        state.SetIterationTime(seconds(*throughMonikers));
    }
    std::nth_element(ratios.begin(),
                     ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    state.counters["client_ms"] =
        benchmark::Counter(client * 1000.0 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(ratios.empty() ? 0.0 : ratios[ratios.size() / 2]);
}

} // namespace

BENCHMARK(BM_XmlPostsThroughUrlMonikers)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();
BENCHMARK(BM_XmlPostsThroughTheHostsClient)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();
// An odd count of rounds, so that the median ratio is one measured round.
BENCHMARK(BM_XmlPostsPaired)->Unit(benchmark::kMillisecond)->Iterations(21)->UseManualTime();

BENCHMARK_MAIN();
