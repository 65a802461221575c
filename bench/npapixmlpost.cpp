// 100 XML POSTs of 2 KB each through an NPAPI library in the fake browser,
// against the same requests sent by the fake browser's own HTTP client, in
// the same run and to the same local server. The browser sends on its
// window thread, as its own client does in the reference, so what the
// library's path adds is the library's own: the worker, the task queue of
// the window thread, the browser call, the answer stream and the
// notification of each request.
#include "BankHttpServer.h"
#include "FakeBrowser.h"
#include "HttpClient.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace ZsFakeBrowser;

namespace {

constexpr int kPosts = 100;
const std::string kType = "application/x-quenor-sealkit-ebics-software";

std::string document()
{
    std::string xml = "<secMsgFromCard>";
    while (xml.size() < 2048 - 17) {
        xml += "0123456789ABCDEF";
    }
    xml.resize(2048 - 17);
    return xml + "</secMsgFromCard>";
}

BankHttpServer& server()
{
    static BankHttpServer bank([](const BankHttpServer::Request& request) {
        BankHttpServer::Answer answer;
        if (request.path == "/xml") {
            answer.contentType = "application/xml";
            answer.body = request.message.body;
        }
        return answer;
    });
    return bank;
}

void BM_XmlPostsThroughTheLibrary(benchmark::State& state)
{
    BankHttpServer& bank = server();
    const std::string xml = document();
    for (auto _ : state) {
        state.PauseTiming();
        BrowserOptions options;
        options.networkOnWindowThread = true;
        FakeBrowser browser(options);
        if (browser.load(ZS_NPAPI_TEST_LIBRARY) != NPERR_NO_ERROR) {
            state.SkipWithError("the test library does not load");
            return;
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
        state.ResumeTiming();
        const bool done = browser.pumpUntil([&] { return !browser.frameLoads().empty(); },
                                            std::chrono::seconds(60));
        state.PauseTiming();
        if (!done || browser.requests().size() != kPosts + 1) {
            state.SkipWithError("the run did not post its result after its XML POSTs");
        }
        browser.destroy();
        state.ResumeTiming();
    }
}

void BM_XmlPostsThroughTheBrowsersClient(benchmark::State& state)
{
    BankHttpServer& bank = server();
    const std::string xml = document();
    const HttpUrl xmlUrl = *parseUrl(bank.url("/xml"));
    const HttpUrl resultUrl = *parseUrl(bank.url("/result"));
    for (auto _ : state) {
        HttpClient client;
        for (int i = 0; i < kPosts; ++i) {
            const HttpResponse response =
                client.send("POST", xmlUrl, {"Content-type: application/xml"}, xml, "bench");
            if (response.message.body != xml) {
                state.SkipWithError("the server did not echo the document");
            }
        }
        client.send("POST", resultUrl, {"Content-type: application/x-www-form-urlencoded"},
                    "ReturnCode=0", "bench");
    }
}

} // namespace

BENCHMARK(BM_XmlPostsThroughTheLibrary)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_XmlPostsThroughTheBrowsersClient)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
