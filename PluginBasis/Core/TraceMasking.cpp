/*
 * Keeps secrets out of trace text while leaving enough to follow a run. Two name checks decide
 * whether a value is hidden, one exact and one blind to ASCII case, and both draw on the same
 * constants, so a name added to the list reaches both. The other functions build or rewrite the
 * text, putting a length in place of a secret. Nothing here keeps state between calls, and the
 * inputs are left unchanged except for the string that appendTraceLine extends.
 */
#include "Core/TraceMasking.h"

#include <algorithm>
#include <array>
#include <string>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr std::array<std::string_view, 5> kHiddenNames = {
    "Pkcs12UploadFile", "Pkcs12UploadSalt", "HhdTan", "SecoderTanAc", "AdditionalPostData"};
// The whole answer of a chipTAN reader, which holds its TAN.
constexpr std::string_view kHhdRawAnswer = "HhdRawAnswer";

char asciiLower(char c)
{
    // Only A to Z change, so the result does not depend on the locale and bytes of UTF-8 sequences
    // pass through.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool isHiddenInTrace(std::string_view name)
{
    if (name == kHhdRawAnswer) {
        return true;
    }
    for (std::string_view hidden : kHiddenNames) {
        if (name == hidden) {
            return true;
        }
    }
    return false;
}

bool isMediumIdInTrace(std::string_view name)
{
    return name == "CID" || name == "NewCID";
}

std::string maskMediumId(std::string_view hex)
{
    std::string masked(hex);
    // Two digits stand for one byte, so bytes 3 to 8 are the positions 6 to 17:
    // "0123456789ABCDEF0123" becomes "012345************23". A shorter text is masked as far as it
    // reaches.
    for (size_t i = 6; i < masked.size() && i < 18; ++i) {
        masked[i] = '*';
    }
    return masked;
}

void appendTraceLine(std::string& text, std::string_view name, std::string_view value, bool hidden)
{
    text.append(name);
    if (hidden) {
        text.append(" = (hidden, ");
        text.append(std::to_string(value.size()));
        text.append(" characters)\n");
        return;
    }
    text.append(" = \"");
    text.append(value);
    text.append("\"\n");
}

std::string maskXmlElement(std::string_view text, std::string_view elementName)
{
    const std::string startTag = "<" + std::string(elementName) + ">";
    const std::string endTag = "</" + std::string(elementName) + ">";
    std::string masked;
    size_t from = 0;
    for (;;) {
        const size_t start = text.find(startTag, from);
        if (start == std::string_view::npos) {
            masked.append(text.substr(from));
            return masked;
        }
        const size_t content = start + startTag.size();
        size_t end = text.find(endTag, content);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        masked.append(text.substr(from, content - from));
        masked.append("(hidden, " + std::to_string(end - content) + " characters)");
        // The search resumes at the end tag, which is copied with the next piece: "<a>xyz</a>"
        // gives "<a>(hidden, 3 characters)</a>". Without an end tag this is the text's size, so
        // the next pass appends nothing and returns.
        from = end;
    }
}

std::string maskJsonTextMember(std::string_view json, std::string_view memberName)
{
    const auto lower = [](std::string_view text) {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), asciiLower);
        return out;
    };
    // Folding keeps the length, so offsets found in this copy are valid in the original, from
    // which the output is taken with its letter case intact.
    const std::string folded = lower(json);
    const std::string key = "\"" + lower(memberName) + "\":\"";
    std::string masked;
    size_t from = 0;
    for (;;) {
        const size_t start = folded.find(key, from);
        if (start == std::string::npos) {
            masked.append(json.substr(from));
            return masked;
        }
        const size_t content = start + key.size();
        size_t end = content;
        while (end < json.size() && json[end] != '"') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // value; a\"b counts as 4 characters.
            end += json[end] == '\\' ? 2 : 1;
        }
        // A backslash as the last character moves the index one past the end, which would spoil
        // the count and make the next substr throw.
        end = end < json.size() ? end : json.size();
        masked.append(json.substr(from, content - from));
        masked.append("(hidden, " + std::to_string(end - content) + " characters)");
        from = end;
    }
}

bool isHiddenMemberInTrace(std::string_view name)
{
    const auto sameName = [name](std::string_view hidden) {
        // Passing both ends makes texts of different length unequal, so a mere prefix of a hidden
        // name does not match.
        return std::equal(name.begin(), name.end(), hidden.begin(), hidden.end(),
                          [](char a, char b) { return asciiLower(a) == asciiLower(b); });
    };
    return sameName(kHhdRawAnswer) ||
           std::any_of(kHiddenNames.begin(), kHiddenNames.end(), sameName);
}

std::string hiddenTraceText(size_t length)
{
    return "(hidden, " + std::to_string(length) + " characters)";
}

} // namespace ZeroradaRudazazUdozar
