// 100 XML POSTs of 2 KB each through an NPAPI library in the fake browser,
// against the same requests sent by the fake browser's own HTTP client, in
// the same run and to the same local server. The browser sends on its
// window thread, as its own client does in the reference, and closes each
// connection once its answer has reached the library, as a browser's network
// stack does; so what the library's path adds is the library's own: the
// worker, the task queue of the window thread, the browser call, the answer
// stream and the notification of each request. The paired benchmark runs both in each
// iteration and reports their ratio, and, third, the same requests with
// nothing but a worker's two hand-offs around each: the floor of any host
// whose steps run on a worker and whose requests go out on the window
// thread.
#include "BankHttpServer.h"
#include "FakeBrowser.h"
#include "XmlPostBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

using namespace ZsFakeBrowser;

namespace {

constexpr int kPosts = 100;
const std::string kType = "application/x-quenor-sealkit-ebics-software";

using XmlPostBench::document;

BankHttpServer& server()
{
    static BankHttpServer bank(XmlPostBench::echoAt("/xml"));
    return bank;
}

using XmlPostBench::Clock;
using XmlPostBench::seconds;

// One run of the test library that sends the document kPosts times and then
// posts its result; the time from its first request reaching the browser to
// the result's frame load, or none when the run went wrong.
std::optional<Clock::duration> runThroughTheLibrary(BankHttpServer& bank, const std::string& xml)
{
    BrowserOptions options;
    options.networkOnWindowThread = true;
    FakeBrowser browser(options);
    if (browser.load(ZS_NPAPI_TEST_LIBRARY) != NPERR_NO_ERROR) {
        return std::nullopt;
    }
    browser.create(kType, {{"type", kType},
                           {"width", "400"},
                           {"height", "300"},
                           {"ReturnURL", bank.url("/result")},
                           {"SecMsgURL", bank.url("/xml")},
                           {"SecMsgFirstCommand", xml},
                           {"SecMsgFirstCommandRef", std::to_string(kPosts)},
                           {"ModeFlags", "TestModeXmlPost,TestModeXmlPostRepeat"}});
    // The run starts (dialog, parameter check) until its first request
    // reaches the browser; the posts are timed from there.
    browser.setWindow(400, 300);
    browser.pumpUntil([&] { return !browser.requests().empty(); }, std::chrono::seconds(60));
    const Clock::time_point start = Clock::now();
    const bool done =
        browser.pumpUntil([&] { return !browser.frameLoads().empty(); }, std::chrono::seconds(60));
    const Clock::duration took = Clock::now() - start;
    const bool complete = done && browser.requests().size() == kPosts + 1;
    browser.destroy();
    if (!complete) {
        return std::nullopt;
    }
    return took;
}

// The same requests from the browser's own client, or none when the server
// did not echo the document.
std::optional<Clock::duration> runThroughTheClient(BankHttpServer& bank, const std::string& xml)
{
    return XmlPostBench::postThroughTheClient(bank, "/xml", xml, kPosts, {"Content-type", "bench"});
}

void BM_XmlPostsThroughTheLibrary(benchmark::State& state)
{
    BankHttpServer& bank = server();
    const std::string xml = document();
    XmlPostBench::timeEachRun(
        state, [&] { return runThroughTheLibrary(bank, xml); },
        "the run did not post its result after its XML POSTs");
}

void BM_XmlPostsThroughTheBrowsersClient(benchmark::State& state)
{
    BankHttpServer& bank = server();
    const std::string xml = document();
    XmlPostBench::timeEachRun(
        state, [&] { return runThroughTheClient(bank, xml); },
        "the server did not echo the document");
}

// Both in every iteration, one right after the other, so that a machine
// whose load changes while the benchmark runs weighs on both alike; the
// iteration time is the library's, "ratio" the library's total time over
// the client's.
void BM_XmlPostsPaired(benchmark::State& state)
{
    BankHttpServer& bank = server();
    const std::string xml = document();
    double library = 0;
    double client = 0;
    double handOff = 0;
    for (auto _ : state) {
        const std::optional<Clock::duration> throughLibrary = runThroughTheLibrary(bank, xml);
        const std::optional<Clock::duration> throughClient = runThroughTheClient(bank, xml);
        const std::optional<Clock::duration> throughAHandOff =
            XmlPostBench::postThroughAHandOff(bank, "/xml", xml, kPosts, {"Content-type", "bench"});
        if (!throughLibrary || !throughClient || !throughAHandOff) {
            state.SkipWithError("a run went wrong");
            return;
        }
        library += seconds(*throughLibrary);
        client += seconds(*throughClient);
        handOff += seconds(*throughAHandOff);
        state.SetIterationTime(seconds(*throughLibrary));
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["client_ms"] = benchmark::Counter(client * 1000.0 / iterations);
    state.counters["ratio"] = benchmark::Counter(client > 0 ? library / client : 0.0);
    // The same requests with only the worker's and the window thread's
    // hand-offs around each: what any host built that way spends.
    state.counters["floor_ms"] = benchmark::Counter(handOff * 1000.0 / iterations);
    state.counters["floor_ratio"] = benchmark::Counter(client > 0 ? handOff / client : 0.0);
}

} // namespace

BENCHMARK(BM_XmlPostsThroughTheLibrary)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();
BENCHMARK(BM_XmlPostsThroughTheBrowsersClient)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();
BENCHMARK(BM_XmlPostsPaired)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

BENCHMARK_MAIN();
