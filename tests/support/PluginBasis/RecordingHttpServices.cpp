/*
 * Hands out callbacks that store HTTP requests in memory and takes posted bodies apart again, so a
 * test can look at what a run would have sent. The callbacks of one fixture share a single Records
 * object: they append to it, and the accessors read from it. An XML POST also sets a pending flag,
 * which answerXml or failXml clears before running the request's step. The free functions work on
 * plain strings and need no fixture: they split form and multipart bodies and inflate zlib
 * streams.
 */
#include "support/RecordingHttpServices.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <utility>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::FunctionCallback;
using SecurityApi::HeapObjectPtr;

namespace ZsTest {

RecordingHttpServices::RecordingHttpServices() : records_(std::make_shared<Records>()) {}

BrowserCallbacks::HttpPostService RecordingHttpServices::postService() const
{
    // The lambda captures this local shared_ptr by value. Naming records_ in it would capture the
    // fixture's this pointer instead, which dangles once the fixture is destroyed.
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
                // One flag covers the whole list, so a second XML POST made before an answer
                // leaves the first one unanswerable: completeXml looks only at the last entry.
                records->xmlPending = true;
            }));
}

// Each call builds new service objects, but they all write to the same records, so several runs
// started from one fixture add to the same lists.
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
    // Cleared before the step runs, because the step may post again and set the flag for that new
    // request; clearing it afterwards would lose the new one.
    records_->xmlPending = false;
    // Copies: the step may make the next request, which grows the list.
    const HeapObjectPtr<AsyncHttpResult> result = records_->xmlPosts.back().result;
    const GuiButtonCallbackPtr step = records_->xmlPosts.back().callback;
    // A request without a result object still gets its step run. The result is filled first, since
    // the step may read it.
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

// Turns %XX into one byte, for example "%41" into 4 * 16 + 1 = 65, "A". An incomplete or non-hex
// escape stays as it is, and so does a plus sign.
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

// Splits before decoding, so an escaped "%26" or "%3D" stays inside its value. Only the first
// equals sign separates: "a=b=c" gives "a" and "b=c". A field without one gets an empty value, and
// a trailing ampersand adds no field.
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

// Walks from delimiter to delimiter and stops at the closing one or at the first part that is cut
// off; the parts read until then are returned. Without a boundary the list is empty.
std::vector<FormPart> multipartParts(const std::string& body, const std::string& contentType)
{
    std::vector<FormPart> parts;
    const size_t at = contentType.find("boundary=");
    if (at == std::string::npos) {
        return parts;
    }
    // The boundary is taken as the whole rest of the content type, so no other parameter may
    // follow it.
    const std::string delimiter = "--" + contentType.substr(at + 9);
    size_t position = body.find(delimiter);
    while (position != std::string::npos) {
        position += delimiter.size();
        if (body.compare(position, 2, "--") == 0) {
            break;
        }
        position += 2; // CR LF
        const size_t headersEnd = body.find("\r\n\r\n", position);
        const size_t next = body.find("\r\n" + delimiter, headersEnd);
        if (headersEnd == std::string::npos || next == std::string::npos) {
            break;
        }
        const std::string headers = body.substr(position, headersEnd - position);
        FormPart part;
        // Takes the first match in the part's headers. As filename=" also contains name=", the
        // name has to come before the file name.
        const auto quoted = [&headers](const std::string& key) {
            const size_t start = headers.find(key + "=\"");
            if (start == std::string::npos) {
                return std::string();
            }
            const size_t from = start + key.size() + 2;
            return headers.substr(from, headers.find('"', from) - from);
        };
        part.name = quoted("name");
        part.fileName = quoted("filename");
        const size_t type = headers.find("Content-Type: ");
        if (type != std::string::npos) {
            // When this is the last header no line break follows it; find then returns npos, and
            // the huge length makes substr run to the end.
            part.contentType = headers.substr(type + 14, headers.find("\r\n", type) - type - 14);
        }
        part.content = body.substr(headersEnd + 4, next - headersEnd - 4);
        // File content stays byte for byte, since a percent sign in it may be plain data.
        if (part.fileName.empty()) {
            part.content = urlDecode(part.content);
        }
        parts.push_back(std::move(part));
        // Skips the line break so that position is at the next delimiter, as the loop expects.
        position = next + 2;
    }
    return parts;
}

// Inflates in chunks of up to 64 KiB until zlib reports something other than Z_OK. Only a stream
// that reaches its end marker yields a value, so truncated or empty input gives nullopt; bytes
// after the end are ignored.
std::optional<std::string> inflateZlib(const std::string& stream)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return std::nullopt;
    }
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof(buffer);
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof(buffer) - z.avail_out);
        if (result == Z_BUF_ERROR && z.avail_in == 0) {
            break;
        }
    }
    inflateEnd(&z);
    if (result != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

std::map<std::string, FormPart> RecordingHttpServices::postedParts() const
{
    std::map<std::string, FormPart> parts;
    EXPECT_EQ(posts().size(), 1u);
    // EXPECT_EQ records a failure but does not stop the test, so an empty list still has to be
    // kept from being indexed. When two parts share a name, the later one wins.
    if (!posts().empty()) {
        for (FormPart& part : multipartParts(posts()[0].data, posts()[0].contentType)) {
            parts[part.name] = std::move(part);
        }
    }
    return parts;
}

} // namespace ZsTest
