// A message text as the channel joins it, read once by the reader that takes
// long texts out of the message itself and once by the JSON library alone:
// both must accept the same texts and give the same value, and the value
// must be written again as the JSON library writes it.

#include "LargeTextJson.h"
#include "MessageService.h"

#include "support/FuzzCheck.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace ZeroradaRudazazUdozar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    Json::Value expected;
    const bool accepted = MessageService::tryParse(text, expected);

    std::string consumed = text;
    Json::Value value;
    const bool read = LargeTextJson::read(consumed, value);
    ZsFuzz::check(read == accepted, "a text is accepted exactly when the JSON library accepts it");
    if (!read) {
        return 0;
    }
    ZsFuzz::check(value == expected, "the value read is the JSON library's value");
    ZsFuzz::check(LargeTextJson::write(value) == MessageService::serialize(value),
                  "the value is written as the JSON library writes it");
    return 0;
}
