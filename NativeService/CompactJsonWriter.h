#pragma once

#include <json/json.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The channel's compact JSON text of a value, byte for byte the text of the
// JSON library's writer set up as MessageService::serialize describes, but
// written in one pass into a text of exactly its size: a large message
// needs no room beyond its text.
class CompactJsonWriter {
public:
    static std::string write(const Json::Value& value);

    // A text as the writer quotes it: in quotation marks, with the quotation
    // mark, the backslash and control characters escaped.
    static void appendQuoted(std::string& out, std::string_view text);
    static size_t quotedLength(std::string_view text);
    // How many bytes each byte takes inside a quoted text.
    static const std::array<uint8_t, 256>& escapedWidths();

    // The same value through the JSON library's own writer.
    static std::string writeWithLibrary(const Json::Value& value);

    CompactJsonWriter() = delete;
};

} // namespace ZeroradaRudazazUdozar
