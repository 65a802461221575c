#pragma once

// The JSON library's own compact text of a value with the host's settings
// (no indentation, no comments, UTF-8 passed through): the peer the host's
// writers are held to byte for byte. And its reading of a text with the
// host's settings (comments, any value at the top level): the peer the
// host's readers are held to.

#include <json/json.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace NativeServiceTest {

inline std::string libraryText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    builder["emitUTF8"] = true;
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    std::ostringstream out;
    writer->write(value, &out);
    return out.str();
}

// The value the library reads from the text; none when it refuses it.
inline std::optional<Json::Value> libraryValue(const std::string& text)
{
    Json::Reader reader(Json::Features::all());
    Json::Value value;
    if (!reader.parse(text.data(), text.data() + text.size(), value, false)) {
        return std::nullopt;
    }
    return value;
}

} // namespace NativeServiceTest
