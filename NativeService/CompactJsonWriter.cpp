#include "CompactJsonWriter.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace ZeroradaRudazazUdozar {

namespace {

template <typename Integer> void appendInteger(Integer number, std::string& out)
{
    char digits[24];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

bool needsEscape(unsigned char byte)
{
    return byte == '"' || byte == '\\' || byte < 0x20;
}

// The first byte from `at` on that needs an escape, or `end`. Eight bytes
// are tested at a time: a byte below 0x20, a quotation mark or a backslash
// sets the high bit of its lane in `found` (exact for each lane that has it;
// a lane's borrow can only mark lanes above a real hit).
const char* findEscape(const char* at, const char* end)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    while (end - at >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        const uint64_t quotes = word ^ (kOnes * '"');
        const uint64_t backslashes = word ^ (kOnes * '\\');
        const uint64_t found = ((word - kOnes * 0x20) & ~word) | ((quotes - kOnes) & ~quotes) |
                               ((backslashes - kOnes) & ~backslashes);
        if ((found & kHighs) != 0) {
            break;
        }
        at += 8;
    }
    while (at != end && !needsEscape(static_cast<unsigned char>(*at))) {
        ++at;
    }
    return at;
}

} // namespace

std::string CompactJsonWriter::write(const Json::Value& value)
{
    std::string out;
    append(value, out);
    return out;
}

void CompactJsonWriter::append(const Json::Value& value, std::string& out)
{
    switch (value.type()) {
    case Json::nullValue:
        out += "null";
        return;
    case Json::intValue:
        appendInteger(value.asLargestInt(), out);
        return;
    case Json::uintValue:
        appendInteger(value.asLargestUInt(), out);
        return;
    case Json::realValue:
        // The library's own formatting, so that precision, exponents and the
        // stand-ins for infinities and NaN stay its own.
        out += Json::valueToString(value.asDouble(), Json::Value::defaultRealPrecision,
                                   Json::PrecisionType::significantDigits);
        return;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        if (value.getString(&begin, &end)) {
            appendText(begin, end, out);
        } else {
            out += "\"\"";
        }
        return;
    }
    case Json::booleanValue:
        out += value.asBool() ? "true" : "false";
        return;
    case Json::arrayValue: {
        out += '[';
        const Json::ArrayIndex size = value.size();
        for (Json::ArrayIndex index = 0; index < size; ++index) {
            if (index > 0) {
                out += ',';
            }
            append(value[index], out);
        }
        out += ']';
        return;
    }
    case Json::objectValue: {
        out += '{';
        bool first = true;
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (!first) {
                out += ',';
            }
            first = false;
            const char* nameEnd = nullptr;
            const char* name = member.memberName(&nameEnd);
            appendText(name, nameEnd, out);
            out += ':';
            append(*member, out);
        }
        out += '}';
        return;
    }
    }
}

void CompactJsonWriter::appendText(const char* begin, const char* end, std::string& out)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    out += '"';
    const char* run = begin;
    for (const char* at = findEscape(begin, end); at != end; at = findEscape(at + 1, end)) {
        const auto byte = static_cast<unsigned char>(*at);
        out.append(run, at);
        run = at + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            const char escape[] = {
                '\\', 'u', '0', '0', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
            out.append(escape, sizeof escape);
            break;
        }
        }
    }
    out.append(run, end);
    out += '"';
}

} // namespace ZeroradaRudazazUdozar
