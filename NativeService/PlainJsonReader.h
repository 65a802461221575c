#pragma once

#include <json/json.h>

#include <string>

namespace ZeroradaRudazazUdozar {

// Reads a JSON text of the plain form into a value as the JSON library's
// reader does, but unescapes each text in place, inside the given text, so
// that a large message needs no room beside its text and its value.
//
// The plain form: objects, arrays, texts without escaped surrogates,
// integers of up to 18 digits without a leading zero, true, false and null,
// nested at most 200 deep, with blanks between the tokens and nothing but
// blanks around the value; member names hold no escape. Every other text
// (comments, numbers with a fraction or an exponent, escaped surrogates,
// anything that is no JSON) is left to the library's reader: read answers
// false and leaves the text as it was.
class PlainJsonReader {
public:
    // On true the text's bytes are used up (its texts unescaped in place).
    static bool read(std::string& text, Json::Value& value);

    PlainJsonReader() = delete;
};

} // namespace ZeroradaRudazazUdozar
