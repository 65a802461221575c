/*
 * Builds the paths of the libraries under test, turns posted form bodies into name-to-value maps,
 * and defines the plug-in's type, name and description functions for the host linked into the
 * suite. A test picks the frame loads for one URL with loadsTo and hands one to resultOf, which
 * passes body and content type to formFields. That splits a url-encoded body itself and leaves a
 * multipart one to multipartFields; both decode through urlDecode. In either form a repeated field
 * name keeps its last value.
 */
#include "NpapiTestSupport.h"

#include <cctype>

namespace NpapiTest {

std::string deliverablePath(const std::string& name)
{
    // Appended piece by piece: GCC 12 at -O2 warns wrongly about the bounds of
    // a temporary in a chain of string additions.
    std::string path(ZS_NPAPI_LIBRARY_DIR);
    path.append("/").append(name).append(".so");
    return path;
}

std::string testLibraryPath()
{
    return ZS_NPAPI_TEST_LIBRARY;
}

// An escape is decoded only when two hex digits follow, so std::stoi can't throw here; a stray or
// cut-off % is copied as it stands. "a%2Bb+c%4" gives "a+b c%4".
std::string urlDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

Fields multipartFields(const std::string& body, const std::string& contentType)
{
    Fields fields;
    const std::string key = "boundary=";
    const size_t at = contentType.find(key);
    if (at == std::string::npos) {
        return fields;
    }
    // Everything after the key counts as the boundary, so it must be unquoted and the last
    // parameter.
    const std::string boundary = "--" + contentType.substr(at + key.size());
    size_t pos = body.find(boundary);
    while (pos != std::string::npos) {
        pos += boundary.size();
        // Two dashes right after a boundary mark the end of the body.
        if (body.compare(pos, 2, "--") == 0) {
            break;
        }
        const size_t headEnd = body.find("\r\n\r\n", pos);
        const size_t next = body.find("\r\n" + boundary, headEnd);
        if (headEnd == std::string::npos || next == std::string::npos) {
            break;
        }
        const std::string head = body.substr(pos, headEnd - pos);
        const std::string nameKey = "name=\"";
        const size_t nameAt = head.find(nameKey);
        if (nameAt != std::string::npos) {
            const size_t nameEnd = head.find('"', nameAt + nameKey.size());
            // The 4 skips the blank line after the head; the value stops before the line break
            // that belongs to the next boundary.
            std::string value = body.substr(headEnd + 4, next - headEnd - 4);
            // Text parts are url-encoded as the plain form is; the file
            // part holds its bytes.
            if (head.find("application/x-www-form-urlencoded") != std::string::npos) {
                value = urlDecode(value);
            }
            fields[head.substr(nameAt + nameKey.size(), nameEnd - nameAt - nameKey.size())] =
                std::move(value);
        }
        // Steps over that line break only, so pos is again at the start of a boundary, as the loop
        // expects.
        pos = next + 2;
    }
    return fields;
}

} // namespace

Fields formFields(const std::string& body, const std::string& contentType)
{
    if (contentType.find("multipart/form-data") != std::string::npos) {
        return multipartFields(body, contentType);
    }
    Fields fields;
    size_t pos = 0;
    while (pos <= body.size()) {
        const size_t end = body.find('&', pos);
        // Splitting comes before decoding, so an escaped & or = stays inside its value.
        // "a=1&b&&c=" gives a as "1" and b and c as empty; the empty pair is skipped.
        const std::string pair =
            body.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        const size_t equals = pair.find('=');
        if (!pair.empty()) {
            fields[urlDecode(pair.substr(0, equals))] =
                equals == std::string::npos ? std::string() : urlDecode(pair.substr(equals + 1));
        }
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    return fields;
}

Fields resultOf(const ZsFakeBrowser::FrameLoad& load)
{
    const auto type = load.post.headers.find("content-type");
    // Without the header the body is read as url-encoded.
    return formFields(load.post.data, type == load.post.headers.end() ? "" : type->second);
}

std::vector<ZsFakeBrowser::FrameLoad> loadsTo(const ZsFakeBrowser::FakeBrowser& browser,
                                              const std::string& url)
{
    std::vector<ZsFakeBrowser::FrameLoad> found;
    for (const ZsFakeBrowser::FrameLoad& load : browser.frameLoads()) {
        if (load.request.url == url) {
            found.push_back(load);
        }
    }
    return found;
}

} // namespace NpapiTest

#include "NpapiMimeDescription.h"

// The host linked into the suite declares the EBICS key-file type, as that
// deliverable does.
const char* ZeroradaRudazazUdozar::npapiMimeDescription()
{
    // Static, so the returned pointer stays valid after the call.
    static const std::string description =
        unixMimeDescription(npapiTypeDeclaration(PluginType::EbicsSoftware));
    return description.c_str();
}

const char* ZeroradaRudazazUdozar::npapiPluginName()
{
    return "SealkitEBICSSoftware";
}

const char* ZeroradaRudazazUdozar::npapiPluginDescription()
{
    return "Enables security software medium support for EBICS";
}
