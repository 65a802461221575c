/*
 * Turns a Json::Value tree into JSON text without blanks or line breaks, appended to a string that
 * the caller owns. One recursive walk writes each value by its type, and member names and text
 * values share one quoting routine. A caller may pass a function that takes over the writing of
 * chosen members; it goes down with the walk, so it also meets members of nested objects. Text
 * already in the output string is kept, since every step only appends.
 */
#include "CompactJsonWriter.h"

#include "JsonTextScan.h"

#include <charconv>
#include <cstddef>

namespace ZeroradaRudazazUdozar {

namespace {

template <typename Integer> void appendInteger(Integer number, std::string& out)
{
    // The longest 64-bit integers take 20 characters, sign included, so 24 are enough. No
    // terminating zero is written; result.ptr marks the end.
    char digits[24];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

// Bytes from 0x80 up need no escape, so UTF-8 passes through unchanged and is not checked for
// validity.
bool needsEscape(unsigned char byte)
{
    return byte == '"' || byte == '\\' || byte < 0x20;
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
    append(value, out, nullptr);
}

void CompactJsonWriter::append(const Json::Value& value, std::string& out,
                               MemberWriter memberWriter)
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
        // The text comes with both its bounds, so a zero byte inside it does not cut it short.
        if (value.getString(&begin, &end)) {
            appendQuoted(out, std::string_view(begin, static_cast<size_t>(end - begin)));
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
            append(value[index], out, memberWriter);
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
            const char* nameBegin = member.memberName(&nameEnd);
            const std::string_view name(nameBegin, static_cast<size_t>(nameEnd - nameBegin));
            appendQuoted(out, name);
            out += ':';
            // The name and colon are already out when the function is asked. True means it has
            // written the value; on false it must have appended nothing, or the value written next
            // would follow its leftovers.
            if (memberWriter == nullptr || !memberWriter(name, *member, out)) {
                append(*member, out, memberWriter);
            }
        }
        out += '}';
        return;
    }
    }
}

void CompactJsonWriter::appendQuoted(std::string& out, std::string_view text)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    out += '"';
    size_t at = 0;
    while (at < text.size()) {
        // The scan skips ahead and the loop below finds the exact stop, so the scan must never
        // pass a byte that needs an escape. For a"b the run ends at 1, the escaped quote follows,
        // and the next round starts at 2.
        size_t run = at + JsonTextScan::plainTextRun(text.data() + at, text.size() - at);
        while (run < text.size() && !needsEscape(static_cast<unsigned char>(text[run]))) {
            ++run;
        }
        out.append(text.data() + at, run - at);
        if (run == text.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(text[run]);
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
        at = run + 1;
    }
    out += '"';
}

} // namespace ZeroradaRudazazUdozar
