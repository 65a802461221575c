#pragma once

// The JSON library's own compact text of a value with the host's settings
// (no indentation, no comments, UTF-8 passed through): the peer the host's
// writers are held to byte for byte.

#include <json/json.h>

#include <memory>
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

} // namespace NativeServiceTest
