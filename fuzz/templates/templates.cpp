// Message templates: custom texts and catalogue texts with "${name}"
// placeholders and "$$", and the security library's printf-style message
// texts. The input is a template and the message's values, separated by
// zero bytes: template, name, value, name, value, ...
// A template without "$" is its own text, and inserted values are taken
// literally: filling in markers and then swapping the markers for the
// values gives the same text as filling in the values. A formatted message
// text never exceeds its limit, and one without "%" is its own text.

#include "Dialog/MessageCatalogue.h"
#include "Dialog/Msg.h"
#include "Dialog/MsgParams.h"
#include "Dialog/MsgResolver.h"

#include "support/FuzzCheck.h"

#include "Common/Messages/Messages.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

// The longest formatted message text.
constexpr size_t kFormattedLimit = 1024;

constexpr char kMarkerStart = '\x01';
constexpr char kMarkerEnd = '\x02';

std::vector<std::string> fields(std::string_view input)
{
    std::vector<std::string> parts;
    for (;;) {
        const size_t end = input.find('\0');
        parts.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) {
            return parts;
        }
        input.remove_prefix(end + 1);
    }
}

std::string marker(size_t index)
{
    return kMarkerStart + std::to_string(index) + kMarkerEnd;
}

std::string unmarked(std::string_view text, const std::vector<std::string>& values)
{
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != kMarkerStart) {
            result += text[i++];
            continue;
        }
        const size_t end = text.find(kMarkerEnd, i);
        ZsFuzz::check(end != std::string_view::npos, "markers are inserted whole");
        result += values.at(std::stoul(std::string(text.substr(i + 1, end - i - 1))));
        i = end + 1;
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> parts =
        fields(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string& text = parts.front();

    MsgParams values;
    MsgParams markers;
    std::vector<std::string> valueList;
    for (size_t i = 1; i + 1 < parts.size(); i += 2) {
        values = values.set(parts[i], parts[i + 1]);
        markers = markers.set(parts[i], marker(valueList.size()));
        valueList.push_back(parts[i + 1]);
    }
    const Msg message = Msg::forId(MsgId::ButtonTextOk, values);
    const std::string filled = MsgResolver::substitutePlaceholders(text, message);

    if (text.find('$') == std::string::npos) {
        ZsFuzz::check(filled == text, "a template without placeholders is its own text");
    }
    if (text.find(kMarkerStart) == std::string::npos &&
        text.find(kMarkerEnd) == std::string::npos) {
        const std::string marked =
            MsgResolver::substitutePlaceholders(text, Msg::forId(MsgId::ButtonTextOk, markers));
        ZsFuzz::check(unmarked(marked, valueList) == filled,
                      "inserted values are taken literally, never read as placeholders");
    }

    // Values from outside (card answers, server texts) meet the fixed
    // conversions of a message text; a text from outside may also be printed
    // through it by trace code.
    const std::string first = valueList.empty() ? std::string() : valueList.front();
    const std::string formatted = SecurityApi::formatMessageText(
        text, {SecurityApi::MessageArg(first), SecurityApi::MessageArg(int64_t{-4711}),
               SecurityApi::MessageArg(first)});
    ZsFuzz::check(formatted.size() <= kFormattedLimit, "a formatted message text keeps its limit");
    if (text.find('%') == std::string::npos) {
        ZsFuzz::check(formatted == text.substr(0, kFormattedLimit),
                      "a message text without conversions is its own text");
    }
    return 0;
}
