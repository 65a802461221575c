/*
 * Splits a POST buffer in one pass: header lines up to the first empty one, then the data after
 * it.
 */
#include "HttpMessage.h"

#include <charconv>

namespace ZsFakeBrowser {

std::optional<PostBuffer> parsePostBuffer(const std::string& buffer)
{
    size_t pos = 0;
    PostBuffer parsed;
    for (;;) {
        const std::optional<std::string> line = Platform::readHttpLine(buffer, pos);
        if (!line) {
            return std::nullopt;
        }
        if (line->empty()) {
            break;
        }
        Platform::addHttpHeader(parsed.headers, *line);
        parsed.headerLines += *line + "\n";
    }
    // Without a length header, everything left is data.
    std::string rest = buffer.substr(pos);
    const auto length = parsed.headers.find("content-length");
    if (length != parsed.headers.end()) {
        size_t value = 0;
        const std::string& text = length->second;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The number must fill the whole text, so "12x" is refused; with "abcde" left, 3 keeps
        // "abc" and 6 gives none.
        if (error != std::errc() || end != text.data() + text.size() || value > rest.size()) {
            return std::nullopt;
        }
        rest.resize(value);
    }
    parsed.data = std::move(rest);
    return parsed;
}

} // namespace ZsFakeBrowser
