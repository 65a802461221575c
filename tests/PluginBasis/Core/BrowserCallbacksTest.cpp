/*
 * Checks what an XML post keeps once its parameters are handed to the recording HTTP services.
 * SecureMessaging sends a request whose callback leads back to its own received(), so a finished
 * request can start the next one. The test plays the server, answering or failing the pending
 * request, and reads the outcome from the shared result object.
 */
#include "Core/BrowserCallbacks.h"

#include "Dialog/TemplateGuiButtonCallback.h"
#include "support/RecordingHttpServices.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

class SecureMessaging : public SecurityApi::HeapObject {
public:
    explicit SecureMessaging(ZsTest::RecordingHttpServices& http) : http_(http) {}

    void send()
    {
        BrowserCallbacks::HttpPostXmlParams params;
        params.url = "https://bank.example/secmsg";
        params.timeoutSeconds = 30;
        params.data = "<secMsgFromCard/>";
        params.result = SecurityApi::makeHeapObject<AsyncHttpResult>();
        params.callback =
            TemplateGuiButtonCallback<SecureMessaging>::create(this, &SecureMessaging::received);
        // The local params end with this method, so the pointer is kept here to read the outcome
        // later.
        results.push_back(params.result);
        http_.postXmlService()->invoke(params);
    }
    // Each answer makes the next request until three were answered.
    void received()
    {
        // The first and second finish lead to a new request, the third does not, which is why the
        // last answerXml finds nothing pending.
        if (++answers < 3) {
            send();
        }
    }

    std::vector<HeapObjectPtr<AsyncHttpResult>> results;
    int answers = 0;

private:
    ZsTest::RecordingHttpServices& http_;
};

TEST(BrowserCallbacks, AnXmlPostCopySharesItsResultAndClonesItsStep)
{
    ZsTest::RecordingHttpServices http;
    auto mode = SecurityApi::makeHeapObject<SecureMessaging>(http);
    mode->send();
    ASSERT_EQ(http.xmlPosts().size(), 1u);
    EXPECT_EQ(http.xmlPosts()[0].result.get(), mode->results[0].get());
    EXPECT_EQ(http.xmlPosts()[0].data, "<secMsgFromCard/>");
    EXPECT_EQ(http.xmlPosts()[0].timeoutSeconds, 30);

    EXPECT_TRUE(http.answerXml("<secMsgToCard/>"));
    EXPECT_TRUE(mode->results[0]->finished);
    EXPECT_TRUE(mode->results[0]->successful);
    EXPECT_EQ(mode->results[0]->responseText, "<secMsgToCard/>");
    // The step made the next request, which is pending now.
    ASSERT_EQ(http.xmlPosts().size(), 2u);
    EXPECT_FALSE(mode->results[1]->finished);

    // A failure runs the step as well: it counts as the second finish, so a third request is
    // waiting for the next answer.
    EXPECT_TRUE(http.failXml("Request failed: error - timeout"));
    EXPECT_TRUE(mode->results[1]->finished);
    EXPECT_FALSE(mode->results[1]->successful);
    EXPECT_EQ(mode->results[1]->errorText, "Request failed: error - timeout");
    EXPECT_TRUE(http.answerXml("x"));
    EXPECT_EQ(mode->answers, 3);
    EXPECT_FALSE(http.answerXml("nothing pending"));
}

} // namespace
