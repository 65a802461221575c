#pragma once

#include "Core/BrowserCallbacks.h"
#include "Core/StartData.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZsTest {

// One part of a multipart result body: its name, the file name of a file
// part (empty for a field), its content type and its content (a field's
// value decoded).
struct FormPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;
};

// The three HTTP services of a host, recording every request instead of
// sending it. An XML POST stays pending until the test answers or fails it;
// the answer fills the request's result and runs its step, as a host does.
// The services stay usable after the fixture is gone (they then record into
// nothing the test can see).
class RecordingHttpServices {
public:
    RecordingHttpServices();

    ZeroradaRudazazUdozar::BrowserCallbacks::HttpPostService postService() const;
    ZeroradaRudazazUdozar::BrowserCallbacks::HttpGetService getService() const;
    ZeroradaRudazazUdozar::BrowserCallbacks::HttpPostXmlService postXmlService() const;

    // The start data of a run with this dialog and these services.
    ZeroradaRudazazUdozar::StartData
    startData(SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::AbstractPluginGui> dialog,
              int32_t browserType = ZeroradaRudazazUdozar::BrowserType::NativeMessaging,
              std::string userAgent = "") const;

    const std::vector<ZeroradaRudazazUdozar::BrowserCallbacks::HttpPostParams>& posts() const
    {
        return records_->posts;
    }
    const std::vector<ZeroradaRudazazUdozar::BrowserCallbacks::HttpGetParams>& gets() const
    {
        return records_->gets;
    }
    const std::vector<ZeroradaRudazazUdozar::BrowserCallbacks::HttpPostXmlParams>& xmlPosts() const
    {
        return records_->xmlPosts;
    }

    // The parts of the multipart result posted, by name; the test fails
    // unless exactly one result was posted.
    std::map<std::string, FormPart> postedParts() const;

    // Completes the XML POST made last, once: with an answer, or with a
    // failure text. False when none is pending.
    bool answerXml(const std::string& response);
    bool failXml(const std::string& errorText);

private:
    struct Records {
        std::vector<ZeroradaRudazazUdozar::BrowserCallbacks::HttpPostParams> posts;
        std::vector<ZeroradaRudazazUdozar::BrowserCallbacks::HttpGetParams> gets;
        std::vector<ZeroradaRudazazUdozar::BrowserCallbacks::HttpPostXmlParams> xmlPosts;
        bool xmlPending = false;
    };

    bool completeXml(bool successful, const std::string& text);

    std::shared_ptr<Records> records_;
};

// The fields of a url-encoded result body, in order, with their values
// decoded.
std::vector<std::pair<std::string, std::string>> formFields(const std::string& body);

// The parts of a multipart form body with the boundary of `contentType`
// ("multipart/form-data; boundary=..."), in order.
std::vector<FormPart> multipartParts(const std::string& body, const std::string& contentType);
// zlib's inflation of a stream (RFC 1950); unset when it is none.
std::optional<std::string> inflateZlib(const std::string& stream);

} // namespace ZsTest
