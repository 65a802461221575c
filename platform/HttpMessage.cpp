/*
 * Parses and checks the text parts of HTTP messages: lines, headers, status codes and URLs.
 * parseHead() takes line after line through readHttpLine(), which advances a shared position, and
 * stores headers through addHttpHeader() under lower-case names, the form in which
 * HttpMessage::header() looks them up. Where a function returns an optional, incomplete or
 * unacceptable input leaves it empty.
 */
#include "platform/HttpMessage.h"

#include <cctype>
#include <charconv>

namespace Platform {

namespace {

std::string lower(std::string text)
{
    for (char& c : text) {
        // tolower() is undefined for negative values other than EOF, which a plain char above 0x7F
        // can have; hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// pos moves past the line only when its newline has been found. A line may end in CR LF or in LF
// alone.
std::optional<std::string> readHttpLine(const std::string& text, size_t& pos)
{
    const size_t end = text.find('\n', pos);
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    pos = end + 1;
    return line;
}

void addHttpHeader(std::map<std::string, std::string>& headers, const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return;
    }
    // Only the first colon splits, so "Host: localhost:80" is stored as host with localhost:80. A
    // repeated header replaces the earlier value.
    headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
}

std::string HttpMessage::header(const std::string& name) const
{
    const auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

bool breaksHttpLine(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::optional<int> httpStatusOf(std::string_view statusLine)
{
    const std::string_view protocol = "HTTP/";
    if (statusLine.substr(0, protocol.size()) != protocol) {
        return std::nullopt;
    }
    const size_t blank = statusLine.find(' ');
    // Three characters must follow the blank: in "HTTP/1.1 200" it is at 8, so 12 characters are
    // just enough.
    if (blank == std::string_view::npos || statusLine.size() < blank + 4) {
        return std::nullopt;
    }
    const std::string_view digits = statusLine.substr(blank + 1, 3);
    int status = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
    if (error != std::errc() || end != digits.data() + digits.size() || status < 100) {
        return std::nullopt;
    }
    const size_t after = blank + 4;
    // Keeps a longer number such as 2000 from passing as 200.
    if (after < statusLine.size() && statusLine[after] != ' ' && statusLine[after] != '\r' &&
        statusLine[after] != '\n') {
        return std::nullopt;
    }
    return status;
}

bool isSuccessfulHttpStatus(int status)
{
    return status >= 200 && status <= 299;
}

bool isCleanUrl(std::string_view url)
{
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Blanks and control characters could split a request line; bytes from 0x80 up pass.
        if (byte <= 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

std::optional<HttpUrl> parseUrl(const std::string& url)
{
    if (!isCleanUrl(url)) {
        return std::nullopt;
    }
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        return std::nullopt;
    }
    const size_t hostStart = scheme.size();
    const size_t pathStart = url.find('/', hostStart);
    const std::string authority = url.substr(
        hostStart, pathStart == std::string::npos ? std::string::npos : pathStart - hostStart);
    HttpUrl parsed;
    const size_t colon = authority.find(':');
    parsed.host = authority.substr(0, colon);
    if (parsed.host != "127.0.0.1" && parsed.host != "localhost") {
        return std::nullopt;
    }
    if (colon != std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // All the text after the colon must be a number from 1 to 65535, so "80a" and an empty
        // port fail. The range check comes before the narrowing to 16 bits, where 65536 would
        // become 0.
        if (error != std::errc() || end != port.data() + port.size() || value == 0 ||
            value > 65535) {
            return std::nullopt;
        }
        parsed.port = static_cast<uint16_t>(value);
    }
    if (pathStart != std::string::npos) {
        parsed.path = url.substr(pathStart);
    }
    return parsed;
}

std::optional<HttpHead> parseHead(const std::string& text)
{
    size_t pos = 0;
    HttpHead head;
    const std::optional<std::string> start = readHttpLine(text, pos);
    if (!start) {
        return std::nullopt;
    }
    head.message.startLine = *start;
    for (;;) {
        const std::optional<std::string> line = readHttpLine(text, pos);
        if (!line) {
            return std::nullopt;
        }
        if (line->empty()) {
            break;
        }
        addHttpHeader(head.message.headers, *line);
    }
    // Just past the blank line: with a 15-character start line and "A: b", each ended by CR LF,
    // the body starts at 17 + 6 + 2 = 25.
    head.bodyStart = pos;
    return head;
}

} // namespace Platform
