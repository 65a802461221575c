/*
 * Sends requests with the fake browser's HTTP client to a bank server living inside the test, and
 * checks both the answers and what arrived at the bank. Each test builds its bank before its
 * clients, so a client is destroyed while the bank it talks to still exists. A request goes out
 * either by start() followed by awaitAnswer(), or in one call of send().
 */
#include "BankHttpServer.h"
#include "HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace ZsFakeBrowser;

namespace {

// Gives the request body back unchanged, so a test can compare the answer with what it sent byte
// for byte.
BankHttpServer::Answer echo(const BankHttpServer::Request& request)
{
    BankHttpServer::Answer answer;
    answer.contentType = "application/xml";
    answer.body = request.message.body;
    return answer;
}

// A small body fits the socket at once; a large one is sent on while the
// answer is awaited. Either way the whole answer comes back, and the
// connection is still open until the client ends.
TEST(FakeBrowserAwaitAnswer, GivesTheWholeAnswerAndLeavesTheConnectionOpen)
{
    BankHttpServer bank(echo);
    const Platform::HttpUrl url = *Platform::parseUrl(bank.url("/xml"));
    // The sizes are 2,048 and 8,388,608 bytes (8 shifted left by 20).
    for (const size_t size : {size_t{2048}, size_t{8} << 20}) {
        SCOPED_TRACE(size);
        const std::string body(size, 'x');
        HttpClient client;
        ASSERT_TRUE(client.start("POST", url, {"Content-type: application/xml"}, body, "test"));
        const HttpResponse response = awaitAnswer(client);
        EXPECT_TRUE(response.answered);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.message.body.size(), size);
        EXPECT_EQ(response.message.body, body);
        EXPECT_GE(client.socket(), 0);
    }
}

TEST(FakeBrowserAwaitAnswer, ACancelledRequestEndsTheWaitWithoutAnAnswer)
{
    BankHttpServer bank([](const BankHttpServer::Request&) {
        BankHttpServer::Answer answer;
        answer.silent = true;
        return answer;
    });
    HttpClient client;
    ASSERT_TRUE(client.start("POST", *Platform::parseUrl(bank.url("/xml")), {}, "<a/>", "test"));
    std::thread canceller([&] {
        // Cancelling waits until the bank has recorded the request, so the cancellation meets a
        // request already sent rather than one still starting.
        if (bank.waitForRequests("/xml", 1, std::chrono::seconds(30))) {
            client.cancel();
        }
    });
    const HttpResponse response = awaitAnswer(client);
    // The thread uses bank and client by reference, so it must end before they do; destroying a
    // joinable std::thread would also terminate the program.
    canceller.join();
    EXPECT_FALSE(response.answered);
}

// What would change the request line or add header lines never goes out.
TEST(FakeBrowserHttpClient, ARequestWithALineBreakOrABlankInItsLineIsNotSent)
{
    BankHttpServer bank(echo);
    Platform::HttpUrl url = *Platform::parseUrl(bank.url("/xml"));
    struct Case {
        std::string path;
        std::string method;
        std::vector<std::string> lines;
        std::string agent;
    };
    // Each case spoils one part only: path, path, method, header line, agent.
    const Case cases[] = {
        {"/xml HTTP/1.1\r\nX-Injected: 1\r\n\r\nPOST /other", "POST", {}, "test"},
        {"/x ml", "POST", {}, "test"},
        {"/xml", "PO ST", {}, "test"},
        {"/xml", "POST", {"X-A: 1\r\nX-Injected: 1"}, "test"},
        {"/xml", "POST", {}, "agent\nX-Injected: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.method);
        url.path = c.path;
        HttpClient client;
        EXPECT_FALSE(client.start(c.method, url, c.lines, "<a/>", c.agent));
        EXPECT_FALSE(client.send(c.method, url, c.lines, "<a/>", c.agent).answered);
    }
    url.path = "/xml";
    HttpClient client;
    EXPECT_TRUE(client.send("POST", url, {"X-A: 1"}, "<a/>", "test").answered);
    const std::vector<BankHttpServer::Request> requests = bank.requests();
    // Five cases tried twice each add nothing here; the one request is the valid one sent last.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].message.header("x-a"), "1");
}

} // namespace
