#include "Upload/DTAParser.h"

#include "Common/Exceptions/Raise.h"
#include "Core/DTAParseException.h"
#include "Core/Tools.h"

#include <cstdlib>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/DTAParser"};

// The national variant of ISO 646 that DTA files are written in puts the
// German letters where ASCII has brackets, braces and the like.
char fromDin66003(char c)
{
    switch (c) {
    case '[':
        return '\xC4';
    case '\\':
        return '\xD6';
    case ']':
        return '\xDC';
    case '{':
        return '\xE4';
    case '|':
        return '\xF6';
    case '}':
        return '\xFC';
    case '~':
        return '\xDF';
    default:
        return c;
    }
}

} // namespace

DTAParser::DTAParser(const SecurityApi::ByteArray& file) : file_(file) {}

DTAParser::~DTAParser() = default;

void DTAParser::requireBytes(uint64_t count, const char* message) const
{
    // The position never passes the length, so the difference cannot wrap;
    // a sum with the count could.
    if (count > uint64_t{file_.size()} - position_) {
        SecurityApi::raise<DTAParseException>(kSource, message);
    }
}

std::string DTAParser::takeBytes(uint32_t count)
{
    if (count == 0) {
        return std::string();
    }
    std::string bytes = file_.toStdString(position_, count);
    position_ += count;
    return bytes;
}

std::string DTAParser::readText(uint32_t count)
{
    requireBytes(count, "Error parsing DTA. Unexpectedly end of file.");
    std::string text = takeBytes(count);
    for (char& c : text) {
        c = fromDin66003(c);
    }
    return ansiToUtf8(text);
}

long DTAParser::readNumber(uint32_t count)
{
    requireBytes(count, "Error parsing DTA. Unexpectedly end of file.");
    const std::string text = takeBytes(count);
    // strtol reads as atol does, and saturates where atol would overflow.
    return std::strtol(text.c_str(), nullptr, 10);
}

void DTAParser::skip(uint64_t count)
{
    requireBytes(count, "Error passing DTA. Unexpectedly end of file.");
    position_ += static_cast<uint32_t>(count);
}

} // namespace ZeroradaRudazazUdozar
