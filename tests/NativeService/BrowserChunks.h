#pragma once

// Chunks of a message as the browser extension sends them: it cuts the
// message's serialized text, which it holds as UTF-16, at unit positions
// (so a cut may fall between the two halves of a character outside the
// BMP), and the browser writes each chunk object as JSON.stringify does, a
// half without its partner as an escape.

#include "platform/TextConversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace NativeServiceTest {

// The text in UTF-8, each surrogate without its partner as the escape
// "\udXXX" (`upperHex`: "\uDXXX", as another writer may put it); `quote`
// escapes also the quotation mark, the backslash and control characters, as
// JSON.stringify writes a text inside quotation marks.
inline std::string browserUtf8(std::u16string_view text, bool quote, bool upperHex = false)
{
    const auto isHigh = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLow = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::string written;
    size_t run = 0; // start of the units written as UTF-8 unchanged
    for (size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (isHigh(unit) && at + 1 < text.size() && isLow(text[at + 1])) {
            ++at;
            continue;
        }
        const bool lone = isHigh(unit) || isLow(unit);
        if (!lone && !(quote && (unit < 0x20 || unit == u'"' || unit == u'\\'))) {
            continue;
        }
        written += Platform::utf16ToUtf8(text.substr(run, at - run));
        run = at + 1;
        const std::u16string_view shortForms = u"\"\\\b\f\n\r\t";
        const size_t shortForm = shortForms.find(unit);
        if (!lone && shortForm != std::u16string_view::npos) {
            written += '\\';
            written += "\"\\bfnrt"[shortForm];
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, upperHex ? "\\u%04X" : "\\u%04x",
                      static_cast<unsigned>(unit));
        written += hex;
    }
    written += Platform::utf16ToUtf8(text.substr(run));
    return written;
}

// The frames of the chunks of one message whose serialized text is
// `text`, cut before each of the unit positions `cuts` (ascending; a
// repeated one gives an empty piece), in the extension's order of members.
inline std::vector<std::string> browserChunks(std::u16string_view text,
                                              const std::vector<size_t>& cuts, int32_t msgNo,
                                              bool upperHex = false)
{
    std::vector<std::string> frames;
    size_t from = 0;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const size_t to = i < cuts.size() ? cuts[i] : text.size();
        std::string frame = "{\"transferMethod\":\"chunked\",\"msgNo\":";
        frame += std::to_string(msgNo);
        frame += i == cuts.size() ? ",\"lastChunk\":true" : ",\"lastChunk\":false";
        frame += ",\"content\":\"";
        frame += browserUtf8(text.substr(from, to - from), true, upperHex);
        frame += "\"}";
        frames.push_back(std::move(frame));
        from = to;
    }
    return frames;
}

} // namespace NativeServiceTest
