#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// HTTP messages as the local test peers and the COM stand-in's URL monikers
// exchange them: plain HTTP/1.1 to the local host only.
namespace Platform {

// An address that can be reached: only plain HTTP to the local host.
struct HttpUrl {
    std::string host;
    uint16_t port = 80;
    std::string path = "/";
};
// None for anything but "http://127.0.0.1[:port][/path]" or
// "http://localhost...".
std::optional<HttpUrl> parseUrl(const std::string& url);

// A request or an answer on the wire; header names lower-cased.
struct HttpMessage {
    std::string startLine;
    std::map<std::string, std::string> headers;
    std::string body;

    std::string header(const std::string& name) const;
};

// The head (start line and header lines ended by CR LF or LF alone, up to
// the empty line) of the text, and where the body starts; none while the
// head is not complete.
struct HttpHead {
    HttpMessage message;
    size_t bodyStart = 0;
};
std::optional<HttpHead> parseHead(const std::string& text);

// One line from `pos`, without its CR LF or LF, and `pos` moved behind it;
// none when no line end follows.
std::optional<std::string> readHttpLine(const std::string& text, size_t& pos);
// "Name: value" into the headers, the name lower-cased and both trimmed;
// a line without a colon adds nothing.
void addHttpHeader(std::map<std::string, std::string>& headers, const std::string& line);

} // namespace Platform
