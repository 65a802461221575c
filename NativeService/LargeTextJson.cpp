#include "LargeTextJson.h"

#include "ChunkEnvelope.h"
#include "JsonTextScan.h"
#include "MessageService.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ZeroradaRudazazUdozar::LargeTextJson {

namespace {

std::optional<std::string_view> longText(const Json::Value& value)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!value.isString() || !value.getString(&begin, &end) ||
        static_cast<size_t>(end - begin) < kLongText) {
        return std::nullopt;
    }
    return std::string_view(begin, static_cast<size_t>(end - begin));
}

bool holdsLongText(const Json::Value& value)
{
    if (value.isObject() || value.isArray()) {
        return std::any_of(value.begin(), value.end(),
                           [](const Json::Value& child) { return holdsLongText(child); });
    }
    return longText(value).has_value();
}

// The text that stands for long text `index` in the outline; its quoted form
// is looked for in the outline's text.
std::string markerOf(size_t index)
{
    std::string marker = "\x1f long text ";
    marker += std::to_string(index);
    marker += '\x1f';
    return marker;
}

// A copy of the value with a marker for each long text; the long texts go
// to `texts`, in the order of their markers.
Json::Value outlineOf(const Json::Value& value, std::vector<std::string_view>& texts)
{
    if (const std::optional<std::string_view> text = longText(value)) {
        texts.push_back(*text);
        return Json::Value(markerOf(texts.size() - 1));
    }
    if (value.isObject()) {
        Json::Value copy(Json::objectValue);
        for (auto it = value.begin(); it != value.end(); ++it) {
            copy[it.name()] = outlineOf(*it, texts);
        }
        return copy;
    }
    if (value.isArray()) {
        Json::Value copy(Json::arrayValue);
        copy.resize(value.size());
        for (Json::ArrayIndex index = 0; index < value.size(); ++index) {
            copy[index] = outlineOf(value[index], texts);
        }
        return copy;
    }
    return value;
}

// Counts the bytes a text resolves to.
struct ResolvedLength {
    size_t bytes = 0;
    void append(const char*, size_t count) { bytes += count; }
    void push_back(char) { ++bytes; }
};

// Writes a text's resolved bytes over the text itself: they never pass the
// escapes they come from.
struct InPlace {
    char* to;
    void append(const char* from, size_t count)
    {
        if (to != from) {
            std::memmove(to, from, count);
        }
        to += count;
    }
    void push_back(char c) { *to++ = c; }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where a text token that the JSON reader reads from `at` (right after its
// quotation mark) ends; npos when it does not.
size_t textEnd(std::string_view text, size_t at)
{
    while (at < text.size()) {
        at += JsonTextScan::unescapedRun(text.data() + at, text.size() - at);
        if (at >= text.size()) {
            break;
        }
        const char c = text[at++];
        if (c == '\\') {
            ++at;
        } else if (c == '"') {
            return at;
        }
    }
    return std::string_view::npos;
}

// A long text value of the message: its token [start, end) and the length
// of its resolved bytes.
struct LongToken {
    size_t start;
    size_t end;
    size_t resolved;
};

// The long text values of the message's text (member names stay); none
// when the text holds a comment.
std::optional<std::vector<LongToken>> longTokensOf(std::string_view text)
{
    std::vector<LongToken> tokens;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '/') {
            return std::nullopt;
        }
        if (c != '"') {
            ++at;
            continue;
        }
        const size_t start = at;
        ResolvedLength length;
        size_t end = start + 1;
        const bool plain = JsonTextScan::unescapeText(text, end, &length);
        if (!plain) {
            end = textEnd(text, start + 1);
            if (end == std::string_view::npos) {
                break;
            }
        }
        size_t next = end;
        while (next < text.size() && isBlank(text[next])) {
            ++next;
        }
        const bool name = next < text.size() && text[next] == ':';
        if (plain && !name && end - start - 2 >= kLongText) {
            tokens.push_back({start, end, length.bytes});
        }
        at = end;
    }
    return tokens;
}

// Puts each long text's value in the place of its stand-in, the empty text
// that the reader found at the stand-in's offset.
void placeLongTexts(Json::Value& node, const std::vector<ptrdiff_t>& places,
                    std::vector<Json::Value>& values)
{
    if (node.isObject() || node.isArray()) {
        for (Json::Value& child : node) {
            placeLongTexts(child, places, values);
        }
        return;
    }
    if (!node.isString()) {
        return;
    }
    const auto place = std::lower_bound(places.begin(), places.end(), node.getOffsetStart());
    if (place != places.end() && *place == node.getOffsetStart()) {
        node.swapPayload(values[static_cast<size_t>(place - places.begin())]);
    }
}

} // namespace

std::string write(const Json::Value& value)
{
    if (!holdsLongText(value)) {
        return MessageService::serialize(value);
    }
    std::vector<std::string_view> texts;
    const std::string outline = MessageService::serialize(outlineOf(value, texts));
    // Where each marker stands in the outline's text, and how long its text
    // is once quoted; a marker that is not there exactly once (a text of the
    // message holds it) leaves the message to the library.
    struct Place {
        size_t at;
        size_t length;
        size_t index;
    };
    std::vector<Place> places;
    size_t size = outline.size();
    for (size_t index = 0; index < texts.size(); ++index) {
        const std::string marker = MessageService::serialize(Json::Value(markerOf(index)));
        const size_t at = outline.find(marker);
        if (at == std::string::npos || outline.find(marker, at + 1) != std::string::npos) {
            return MessageService::serialize(value);
        }
        places.push_back({at, marker.size(), index});
        size = size - marker.size() + ChunkEnvelope::quotedLength(texts[index]);
    }
    std::sort(places.begin(), places.end(),
              [](const Place& a, const Place& b) { return a.at < b.at; });
    std::string text;
    text.reserve(size);
    size_t from = 0;
    for (const Place& place : places) {
        text.append(outline, from, place.at - from);
        ChunkEnvelope::appendQuoted(text, texts[place.index]);
        from = place.at + place.length;
    }
    text.append(outline, from, std::string::npos);
    return text;
}

bool read(std::string& text, Json::Value& value)
{
    const std::optional<std::vector<LongToken>> tokens =
        text.size() < kLongText ? std::nullopt : longTokensOf(text);
    if (!tokens || tokens->empty()) {
        return MessageService::tryParse(text, value);
    }
    // Each long text resolved where it lies, then copied into its value.
    std::vector<Json::Value> values;
    values.reserve(tokens->size());
    for (const LongToken& token : *tokens) {
        char* const begin = text.data() + token.start + 1;
        if (token.resolved != token.end - token.start - 2) {
            InPlace resolved{begin};
            size_t at = token.start + 1;
            JsonTextScan::unescapeText(std::string_view(text), at, &resolved);
        }
        values.emplace_back(begin, begin + token.resolved);
    }
    // The text without them: an empty text stands in for each.
    std::vector<ptrdiff_t> places;
    places.reserve(tokens->size());
    char* const data = text.data();
    size_t to = 0;
    size_t from = 0;
    for (const LongToken& token : *tokens) {
        std::memmove(data + to, data + from, token.start - from);
        to += token.start - from;
        places.push_back(static_cast<ptrdiff_t>(to));
        data[to++] = '"';
        data[to++] = '"';
        from = token.end;
    }
    std::memmove(data + to, data + from, text.size() - from);
    to += text.size() - from;
    std::fill(data + to, data + text.size(), '\0');
    text.resize(to);
    if (!MessageService::tryParse(text, value)) {
        return false;
    }
    placeLongTexts(value, places, values);
    return true;
}

} // namespace ZeroradaRudazazUdozar::LargeTextJson
