// A message text as the channel joins it, read once by the reader that takes
// long texts out of the message itself and once by the JSON library alone:
// both must accept the same texts and give the same value, and the value
// must be written again as the JSON library's own stream writer writes it,
// by the host's compact writer and by the long-text writer alike.

#include "LargeTextJson.h"
#include "MessageService.h"

#include "support/FuzzCheck.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

using namespace ZeroradaRudazazUdozar;

namespace {

std::string libraryText(const Json::Value& value)
{
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        b["commentStyle"] = "None";
        b["emitUTF8"] = true;
        return b;
    }();
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    std::ostringstream out;
    writer->write(value, &out);
    return out.str();
}

} // namespace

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
    const std::string expectedText = libraryText(value);
    ZsFuzz::check(MessageService::serialize(value) == expectedText,
                  "the value is written as the JSON library writes it");
    ZsFuzz::check(LargeTextJson::write(value) == expectedText,
                  "the long-text writer writes it as the JSON library does");
    return 0;
}
