#pragma once

#include "platform/HttpMessage.h"

#include <map>
#include <optional>
#include <string>

namespace ZsFakeBrowser {

// The messages on the wire are the platform's.
using Platform::HttpHead;
using Platform::HttpMessage;
using Platform::HttpUrl;
using Platform::parseHead;
using Platform::parseUrl;

// What a plug-in hands to PostURLNotify: header lines, an empty line, the
// data. The header lines go out with the request; "Content-length" tells
// how much of the rest is data.
struct PostBuffer {
    std::map<std::string, std::string> headers;
    // In the order the plug-in wrote them, as "Name: value".
    std::string headerLines;
    std::string data;
};
// None when the buffer has no empty line after its header lines or a
// length that does not fit.
std::optional<PostBuffer> parsePostBuffer(const std::string& buffer);

} // namespace ZsFakeBrowser
