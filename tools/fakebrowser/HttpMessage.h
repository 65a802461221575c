#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace ZsFakeBrowser {

// An address the browser can reach: only plain HTTP to the local host.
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

// What a plug-in hands to PostURLNotify: header lines, an empty line, the
// data. The header lines go out with the request; "Content-length" tells
// how much of the rest is data.
struct PostBuffer {
    std::map<std::string, std::string> headers;
    // In the order the plug-in wrote them, as "Name: value".
    std::string headerLines;
    std::string data;
};
// None when the buffer has no empty line after its header lines or a
// length that does not fit.
std::optional<PostBuffer> parsePostBuffer(const std::string& buffer);

} // namespace ZsFakeBrowser
