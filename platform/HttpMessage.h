#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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
// "http://localhost...", and for a URL that holds a blank or a control
// byte (CR and LF among them), which would change the request line.
std::optional<HttpUrl> parseUrl(const std::string& url);

// Whether a URL is free of blanks and control bytes (CR and LF among
// them), which would change a request line or add header lines.
bool isCleanUrl(std::string_view url);

// Whether a text holds CR or LF: as a header value or line it would add
// lines of its own to a request.
bool breaksHttpLine(std::string_view text);

// The status of an HTTP status line ("HTTP/1.1 500 Internal Server Error",
// CR LF, LF or nothing after it); none when the text does not begin with one.
std::optional<int> httpStatusOf(std::string_view statusLine);
// Whether a status brings the answer asked for (200 to 299); every other
// status brings an error page or no answer at all.
bool isSuccessfulHttpStatus(int status);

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
