/*
 * Runs tables of byte strings through the check for displayable text and through the two
 * conversions between the system's one-byte characters and the seven-bit form a Secoder uses. Text
 * goes out with its national characters replaced by ASCII codes and comes back according to a
 * language code. The last test chains both conversions to show which characters survive the round
 * trip.
 */
#include "SeccosCard/SecoderDisplayText.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;

TEST(SecoderDisplayText, AcceptsWhatTheDisplayCanShow)
{
    const struct {
        std::string text;
        bool shown;
    } cases[] = {
        {"", true},
        {"Betrag 10,00 EUR", true},
        {"10 \x80", true},      // euro sign
        {"\xA3 5", true},       // pound sign
        {"#1 @home `x`", true}, // shown as they are
        {"Stra\xDF"
         "e",
         true}, // sharp s
        {"\xC4\xD6\xDC\xE4\xF6\xFC", true},
        {"a\tb", false},
        {"a\nb", false},
        {"a\x7F", false},
        {"caf\xE9", false},
        {"10 $", false},
        {"a\\b", false},
        {"[x]", false},
        {"^", false},
        {"{|}~", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isSecoderDisplayText(c.text), c.shown);
    }
}

TEST(SecoderDisplayText, SendsNationalCharactersInTheDisplayForm)
{
    const struct {
        std::string text;
        std::string sent;
    } cases[] = {
        {"10 \x80", "\x31\x30\x20\x24"},
        {"M\xFCller", "\x4D\x7D\x6C\x6C\x65\x72"},
        {"\xA3\xC4\xD6\xDC\xE4\xF6\xFC\xDF", "^[\\]{|}~"},
        {"#@`", "#@`"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SecoderDisplayText::toDisplayForm(c.text), c.sent);
    }
}

TEST(SecoderDisplayText, ReadsSecoderTextsByLanguage)
{
    // The rows show that the language code is matched in either case, and that "fr" and an empty
    // code leave the text as it came.
    const struct {
        const char* language;
        std::string text;
        std::string read;
    } cases[] = {
        {"de", "[x]", "\xC4x\xDC"},
        {"DE", "{|}~\\@", "\xE4\xF6\xFC\xDF\xD6\xA7"},
        {"De", "#1 $ ^ `", "#1 $ ^ `"},
        {"en", "[x]", "[x]"},
        {"en", "#1",
         "\xA3"
         "1"},
        {"EN", "@~$", "@~$"},
        {"fr", "[x] #1", "[x] #1"},
        {"", "[x] #1", "[x] #1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + ": " + c.text);
        EXPECT_EQ(SecoderDisplayText::fromDisplayForm(c.text, c.language), c.read);
    }
}

TEST(SecoderDisplayText, GermanReadingGivesUmlautsBackButNotTheCurrencySigns)
{
    const std::string text = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF \x80 \xA3";
    EXPECT_EQ(SecoderDisplayText::fromDisplayForm(SecoderDisplayText::toDisplayForm(text), "de"),
              "\xC4\xD6\xDC\xE4\xF6\xFC\xDF $ ^");
}
