// What the two XML-POST benchmarks share: the 2 KB document they post, a
// bank that answers a POST to one path with the same body as XML, the
// reference run of a host's own HTTP client and the floor that the host's
// two thread hand-offs per request set.
#pragma once

#include "BankHttpServer.h"
#include "HttpClient.h"

#include "platform/Doorbell.h"
#include "platform/HttpClient.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace XmlPostBench {

inline std::string document()
{
    std::string xml = "<secMsgFromCard>";
    while (xml.size() < 2048 - 17) {
        xml += "0123456789ABCDEF";
    }
    xml.resize(2048 - 17);
    return xml + "</secMsgFromCard>";
}

inline ZsFakeBrowser::BankHttpServer::Script echoAt(std::string path)
{
    return [path = std::move(path)](const ZsFakeBrowser::BankHttpServer::Request& request) {
        ZsFakeBrowser::BankHttpServer::Answer answer;
        if (request.path == path) {
            answer.contentType = "application/xml";
            answer.body = request.message.body;
        }
        return answer;
    };
}

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Times each iteration by one `run()`, which gives none when the run went
// wrong; the benchmark then ends with `failure`.
template <class Run> void timeEachRun(benchmark::State& state, Run&& run, const char* failure)
{
    for (auto _ : state) {
        const std::optional<Clock::duration> took = run();
        if (!took) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(seconds(*took));
    }
}

// How a host's own client sends the reference requests: the name it writes
// the content type under and the user agent it gives.
struct ClientStyle {
    std::string contentTypeHeader;
    std::string userAgent;
};

// The reference: `posts` XML POSTs of `xml` to `xmlPath` through one HTTP
// client, then the result's form post to "/result", timed as a whole; none
// when an answer did not echo the document.
inline std::optional<Clock::duration>
postThroughTheClient(const ZsFakeBrowser::BankHttpServer& bank, const std::string& xmlPath,
                     const std::string& xml, int posts, const ClientStyle& style)
{
    const Platform::HttpUrl xmlUrl = *Platform::parseUrl(bank.url(xmlPath));
    const Platform::HttpUrl resultUrl = *Platform::parseUrl(bank.url("/result"));
    const Clock::time_point start = Clock::now();
    Platform::HttpClient client;
    bool echoed = true;
    for (int i = 0; i < posts; ++i) {
        const Platform::HttpResponse response = client.send(
            "POST", xmlUrl, {style.contentTypeHeader + ": application/xml"}, xml, style.userAgent);
        echoed = echoed && response.message.body == xml;
    }
    client.send("POST", resultUrl,
                {style.contentTypeHeader + ": application/x-www-form-urlencoded"}, "ReturnCode=0",
                style.userAgent);
    const Clock::duration took = Clock::now() - start;
    if (!echoed) {
        return std::nullopt;
    }
    return took;
}

// The floor of a host whose steps run on a worker and whose requests go out
// on the window thread: the reference's requests, each handed to this thread
// by a worker and its answer handed back, with nothing else done on either
// side (no page, no dialog, no plug-in calls). As in the fake browser, a
// connection closes once its answer has been handed back. Timed from the
// first hand-off to the last answer; none when an answer did not echo the
// document.
inline std::optional<Clock::duration> postThroughAHandOff(const ZsFakeBrowser::BankHttpServer& bank,
                                                          const std::string& xmlPath,
                                                          const std::string& xml, int posts,
                                                          const ClientStyle& style)
{
    const Platform::HttpUrl xmlUrl = *Platform::parseUrl(bank.url(xmlPath));
    const Platform::HttpUrl resultUrl = *Platform::parseUrl(bank.url("/result"));
    const int requests = posts + 1;
    Platform::Doorbell toWindow;
    Platform::Doorbell toWorker;
    // The last request the worker handed over and the last one answered;
    // -1 until the timing begins.
    std::atomic<int> asked{0};
    std::atomic<int> answered{-1};
    std::thread worker([&] {
        for (int i = 1; i <= requests; ++i) {
            while (answered.load(std::memory_order_acquire) < i - 1) {
                toWorker.wait();
            }
            asked.store(i, std::memory_order_release);
            toWindow.ring();
        }
    });
    bool echoed = true;
    const Clock::time_point start = Clock::now();
    answered.store(0, std::memory_order_release);
    toWorker.ring();
    for (int i = 1; i <= requests; ++i) {
        while (asked.load(std::memory_order_acquire) < i) {
            toWindow.wait();
        }
        auto client = std::make_unique<Platform::HttpClient>();
        if (i < requests) {
            const bool sent =
                client->start("POST", xmlUrl, {style.contentTypeHeader + ": application/xml"}, xml,
                              style.userAgent);
            echoed = echoed && sent && ZsFakeBrowser::awaitAnswer(*client).message.body == xml;
        } else if (client->start("POST", resultUrl,
                                 {style.contentTypeHeader + ": application/x-www-form-urlencoded"},
                                 "ReturnCode=0", style.userAgent)) {
            ZsFakeBrowser::awaitAnswer(*client);
        }
        answered.store(i, std::memory_order_release);
        toWorker.ring();
        client.reset();
    }
    const Clock::duration took = Clock::now() - start;
    worker.join();
    if (!echoed) {
        return std::nullopt;
    }
    return took;
}

} // namespace XmlPostBench
