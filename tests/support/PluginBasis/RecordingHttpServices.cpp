#include "support/RecordingHttpServices.h"

#include <utility>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::FunctionCallback;
using SecurityApi::HeapObjectPtr;

namespace ZsTest {

RecordingHttpServices::RecordingHttpServices() : records_(std::make_shared<Records>()) {}

BrowserCallbacks::HttpPostService RecordingHttpServices::postService() const
{
    std::shared_ptr<Records> records = records_;
    return BrowserCallbacks::HttpPostService(new FunctionCallback<BrowserCallbacks::HttpPostParams>(
        [records](BrowserCallbacks::HttpPostParams params) {
            records->posts.push_back(std::move(params));
        }));
}

BrowserCallbacks::HttpGetService RecordingHttpServices::getService() const
{
    std::shared_ptr<Records> records = records_;
    return BrowserCallbacks::HttpGetService(new FunctionCallback<BrowserCallbacks::HttpGetParams>(
        [records](BrowserCallbacks::HttpGetParams params) {
            records->gets.push_back(std::move(params));
        }));
}

BrowserCallbacks::HttpPostXmlService RecordingHttpServices::postXmlService() const
{
    std::shared_ptr<Records> records = records_;
    return BrowserCallbacks::HttpPostXmlService(
        new FunctionCallback<BrowserCallbacks::HttpPostXmlParams>(
            [records](BrowserCallbacks::HttpPostXmlParams params) {
                records->xmlPosts.push_back(std::move(params));
                records->xmlPending = true;
            }));
}

StartData RecordingHttpServices::startData(HeapObjectPtr<AbstractPluginGui> dialog,
                                           int32_t browserType, std::string userAgent) const
{
    StartData data;
    data.dialog = std::move(dialog);
    data.httpPost = postService();
    data.httpGet = getService();
    data.httpPostXml = postXmlService();
    data.browserType = browserType;
    data.userAgent = std::move(userAgent);
    return data;
}

bool RecordingHttpServices::answerXml(const std::string& response)
{
    return completeXml(true, response);
}

bool RecordingHttpServices::failXml(const std::string& errorText)
{
    return completeXml(false, errorText);
}

bool RecordingHttpServices::completeXml(bool successful, const std::string& text)
{
    if (!records_->xmlPending) {
        return false;
    }
    records_->xmlPending = false;
    // Copies: the step may make the next request, which grows the list.
    const HeapObjectPtr<AsyncHttpResult> result = records_->xmlPosts.back().result;
    const GuiButtonCallbackPtr step = records_->xmlPosts.back().callback;
    if (result) {
        result->finished = true;
        result->successful = successful;
        (successful ? result->responseText : result->errorText) = text;
    }
    step.invoke();
    return true;
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string urlDecode(const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

} // namespace

std::vector<std::pair<std::string, std::string>> formFields(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string field = body.substr(start, end - start);
        const size_t equals = field.find('=');
        if (equals == std::string::npos) {
            fields.emplace_back(urlDecode(field), "");
        } else {
            fields.emplace_back(urlDecode(field.substr(0, equals)),
                                urlDecode(field.substr(equals + 1)));
        }
        start = end + 1;
    }
    return fields;
}

} // namespace ZsTest
