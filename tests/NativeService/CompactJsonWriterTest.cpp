/*
 * Checks the compact writer against the JSON library itself: whatever text the library gives for a
 * value is the expected text, so no JSON is spelled out here. The helpers build the awkward
 * inputs, such as a string of all byte values, deep nesting and a whole page message. The first
 * test sends such values one by one through write, and the second checks that append adds the same
 * text behind what is already there.
 */
#include "CompactJsonWriter.h"

#include "LibraryJsonText.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using NativeServiceTest::libraryText;
using ZeroradaRudazazUdozar::CompactJsonWriter;

namespace {

// The range of pointers gives the length, so a zero byte inside the text stays part of the value
// instead of ending it.
Json::Value bytesValue(const std::string& bytes)
{
    return Json::Value(bytes.data(), bytes.data() + bytes.size());
}

std::string everyByte()
{
    std::string bytes;
    // The counter is an int because a char type could not reach 256, and the loop would then not
    // end.
    for (int byte = 0; byte < 256; ++byte) {
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

// Wraps the value from the inside out, with arrays at even levels and objects at odd ones.
// nested(2) gives {"level":["inner",0]}.
Json::Value nested(int depth)
{
    Json::Value value("inner");
    for (int level = 0; level < depth; ++level) {
        Json::Value outer(level % 2 == 0 ? Json::arrayValue : Json::objectValue);
        if (outer.isArray()) {
            outer.append(std::move(value));
            outer.append(level);
        } else {
            outer["level"] = std::move(value);
        }
        value = std::move(outer);
    }
    return value;
}

// A status page as the dialog sends it, secret-free.
Json::Value page()
{
    Json::Value controls(Json::objectValue);
    controls["message"]["text"] = "Bitte stecken Sie Ihre Karte \xe2\x80\x93 \"jetzt\".\n";
    controls["message"]["fontFamily"] = "sans-serif";
    controls["message"]["error"] = false;
    controls["statusMessage"]["text"] = "";
    controls["editBox"]["visible"] = false;
    controls["comboBox"]["entries"] = Json::Value(Json::arrayValue);
    for (int position = 1; position <= 3; ++position) {
        // Looking the name up creates the member, and the reference writes straight into controls.
        Json::Value& button = controls["button" + std::to_string(position)];
        button["text"] = position == 1 ? "OK" : "";
        button["visible"] = position == 1;
    }
    Json::Value message(Json::objectValue);
    message["eventName"] = "setControls";
    message["eventData"] = std::move(controls);
    return message;
}

} // namespace

TEST(CompactJsonWriter, WritesEveryKindOfValueAsTheJsonLibraryDoes)
{
    const double infinity = std::numeric_limits<double>::infinity();
    Json::Value names(Json::objectValue);
    // Names that sort by their bytes and by their length, and need escapes.
    const std::string nameList[] = {"b",        "B", "a",       "ab",  std::string("a\0b", 3),
                                    "\xc3\xa4", "",  "\"q\\\n", "\x7f"};
    for (const std::string& name : nameList) {
        // The value is the length of the name, so "ab" carries 2 and the name with a zero byte
        // carries 3.
        names[name] = name.size();
    }
    Json::Value withStatic(Json::objectValue);
    // For static strings the library keeps the pointer instead of a copy, so name and text are
    // both stored differently from those above.
    withStatic[Json::StaticString("static")] = Json::StaticString("text");

    const std::vector<Json::Value> cases = {
        Json::Value(),
        Json::Value(true),
        Json::Value(false),
        Json::Value(0),
        Json::Value(-1),
        Json::Value(std::numeric_limits<Json::Int64>::min()),
        Json::Value(std::numeric_limits<Json::Int64>::max()),
        Json::Value(std::numeric_limits<Json::UInt64>::max()),
        Json::Value(0.0),
        Json::Value(-0.0),
        Json::Value(0.1),
        Json::Value(-2.5),
        Json::Value(1.0),
        Json::Value(123456789.125),
        Json::Value(1e300),
        Json::Value(5e-324),
        Json::Value(infinity),
        Json::Value(-infinity),
        Json::Value(std::nan("")),
        Json::Value(""),
        bytesValue(everyByte()),
        bytesValue(std::string("\0\0", 2)),
        bytesValue("\xff\xfe\xc3 no UTF-8"),
        Json::Value(Json::stringValue),
        Json::Value(Json::arrayValue),
        Json::Value(Json::objectValue),
        names,
        withStatic,
        nested(200),
        page(),
    };
    // Each byte that needs an escape, and bytes of 128 and above that do
    // not, at every place of a text longer than the writer's eight-byte steps.
    std::vector<Json::Value> placed = cases;
    for (const char byte : {'"', '\\', '\x1f', '\0', '\x20', '\x7f', '\x80', '\xa0', '\xff'}) {
        // Nineteen characters are two steps of eight and three left over, so the byte visits each
        // position within a step as well as the tail.
        for (size_t at = 0; at < 19; ++at) {
            std::string text(19, 'x');
            text[at] = byte;
            placed.push_back(bytesValue(text));
        }
    }
    for (size_t index = 0; index < placed.size(); ++index) {
        // The 30 listed cases come first, then 19 texts for each byte. Case 54 is therefore the
        // backslash (second byte) at position 5.
        EXPECT_EQ(CompactJsonWriter::write(placed[index]), libraryText(placed[index]))
            << "case " << index;
    }
}

TEST(CompactJsonWriter, AppendsBehindWhatTheTextAlreadyHolds)
{
    std::string out = "frame:";
    CompactJsonWriter::append(page(), out);
    EXPECT_EQ(out, "frame:" + libraryText(page()));
}
