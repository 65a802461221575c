#pragma once

#include <json/json.h>

#include <cstddef>
#include <string>

namespace ZeroradaRudazazUdozar {

// Messages that carry long texts (a document's Base64, a large upload) read
// and written without the JSON library's copies of those texts: the library
// reads and writes the rest of the message, and each long text is moved
// between the message's text and its value once.
//
// Both give what the JSON library gives for the same message, byte for byte:
// the writer quotes a long text by the library's own rule for each byte, and
// the reader resolves a long text's escapes as the library does; a long
// text with anything else in it (an escaped surrogate, an escape JSON does
// not know) is left to the library, and so is every text with a comment.
namespace LargeTextJson {

// Texts of at least this many bytes are long.
inline constexpr size_t kLongText = 4096;

// The message's compact text, as MessageService::serialize writes it, at
// its exact size.
std::string write(const Json::Value& value);

// Reads a message's JSON text as MessageService::tryParse does; false when
// it is none. The text is used up: its long texts are resolved where they
// lie and cut out, and the bytes it no longer holds are zeros.
bool read(std::string& text, Json::Value& value);

} // namespace LargeTextJson

} // namespace ZeroradaRudazazUdozar
