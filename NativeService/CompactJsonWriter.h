#pragma once

#include <json/json.h>

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Writes a value in the host's compact form, byte for byte as the JSON
// library's stream writer does with no indentation, no comments and UTF-8
// passed through: no blanks or line breaks between tokens, object members in
// the value's own order (ascending bytes of their names), texts with only the
// quotation mark, the backslash and control characters escaped, numbers as
// the library formats them. It appends to one text and walks the value once;
// the library's writer copies every member name and looks each member up
// again, which made it the largest part of sending a page.
class CompactJsonWriter {
public:
    // Writes in place of the writer the value of an object member of that
    // name, at any depth, and answers true; false leaves it to the writer.
    using MemberWriter = bool (*)(std::string_view name, const Json::Value& value,
                                  std::string& out);

    static void append(const Json::Value& value, std::string& out);
    // The same, each member's value offered to `memberWriter` first.
    static void append(const Json::Value& value, std::string& out, MemberWriter memberWriter);
    static std::string write(const Json::Value& value);
    // One text, quoted and escaped as in a value: the one rule for every
    // text the host writes, also the pieces of a chunked message.
    static void appendQuoted(std::string& out, std::string_view text);
};

} // namespace ZeroradaRudazazUdozar
