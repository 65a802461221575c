// 100 XML POSTs of 2 KB each through the ActiveX test control in the control
// host, against the same requests sent by the host's own HTTP client, in the
// same run and to the same local server. The control's path adds its own:
// the worker, the task queue of the apartment thread, the URL moniker with
// the apartment's wait for its socket and the notifications through the
// apartment's queue, and the handler's completion of each request.
#include "BankHttpServer.h"
#include "ControlHost.h"
#include "XmlPostBench.h"

#include "platform/ComRuntime.h"
#include "platform/HttpClient.h"

#include "support/SettingsSandbox.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using ZsFakeBrowser::BankHttpServer;

namespace {

constexpr int kPosts = 100;

// The test library's control.
constexpr Com::CLSID kTestControl = {
    0x7C3D5E11, 0x51A2, 0x4B7F, {0x8E, 0x64, 0x21, 0x0A, 0x91, 0x3C, 0x01, 0x7E}};

using XmlPostBench::document;

BankHttpServer& server()
{
    static BankHttpServer bank(XmlPostBench::echoAt("/bank/xml"));
    return bank;
}

void BM_XmlPostsThroughUrlMonikers(benchmark::State& state)
{
    const ZsTest::SettingsSandbox settings;
    Com::coInitialize();
    if (Com::failed(ZsTest::ControlHost::registerLibrary(ZS_ACTIVEX_TEST_LIBRARY))) {
        state.SkipWithError("the test library does not register");
        Com::coUninitialize();
        return;
    }
    BankHttpServer& bank = server();
    const std::string xml = document();
    for (auto _ : state) {
        state.PauseTiming();
        const size_t before = bank.requestsTo("/bank/xml").size();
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
            // The run starts (dialog, parameter check) until its first
            // request reaches the server; the posts are timed from there.
            host.runUntil([&] { return bank.requestsTo("/bank/xml").size() > before; },
                          std::chrono::seconds(60));
            state.ResumeTiming();
            done =
                Com::succeeded(opened) && host.runUntil([&] { return !host.navigations().empty(); },
                                                        std::chrono::seconds(60));
            state.PauseTiming();
        }
        if (!done || bank.requestsTo("/bank/xml").size() != before + kPosts) {
            state.SkipWithError("the run did not post its result after its XML POSTs");
        }
        state.ResumeTiming();
    }
    Com::coUninitialize();
}

void BM_XmlPostsThroughTheHostsClient(benchmark::State& state)
{
    BankHttpServer& bank = server();
    const std::string xml = document();
    const Platform::HttpUrl xmlUrl = *Platform::parseUrl(bank.url("/bank/xml"));
    const Platform::HttpUrl resultUrl = *Platform::parseUrl(bank.url("/result"));
    for (auto _ : state) {
        Platform::HttpClient client;
        // As many as the control's timed part sends: its first request is
        // on the way when the timing starts.
        for (int i = 1; i < kPosts; ++i) {
            const Platform::HttpResponse response =
                client.send("POST", xmlUrl, {"Content-Type: application/xml"}, xml, "");
            if (response.message.body != xml) {
                state.SkipWithError("the server did not echo the document");
            }
        }
        client.send("POST", resultUrl, {"Content-Type: application/x-www-form-urlencoded"},
                    "ReturnCode=0", "");
    }
}

} // namespace

BENCHMARK(BM_XmlPostsThroughUrlMonikers)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_XmlPostsThroughTheHostsClient)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
