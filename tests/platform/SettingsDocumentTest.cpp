/*
 * Checks the settings text format in memory, with no file involved. Text goes in through parse,
 * and what findValue and hasKey then give back is compared by type and exact bytes. Further tests
 * build a document through setValue and addKey, and one of them sends it through serialize and
 * parse again, so that writing and reading must agree on the escapes. Since a value holds raw
 * bytes rather than text, utf16Bytes builds the expected data of the string values.
 */
#include "platform/SettingsDocument.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Puts the low byte of each code unit first, so 0x20AC becomes AC 20. No terminating null is
// added: the data is exactly twice as long as the text.
SettingsBytes utf16Bytes(std::u16string_view text)
{
    SettingsBytes bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

} // namespace

TEST(SettingsDocument, ReadsHandWrittenFile)
{
    // Line endings are mixed and blanks stand around names, values and the equals sign; the
    // lookups below expect all of them to be dropped. A name without a number gets type 1.
    const SettingsDocument document =
        SettingsDocument::parse("# comment\r\n"
                                "  ; another comment\n"
                                "[Software\\Quenor\\Zantrel-Sign]\n"
                                "TraceFile = /tmp/trace.txt  \r\n"
                                "  CardReaderMode=SHARED\n"
                                "Template:2=%HOME%25/x\n"
                                "Blob:3=%01%ff\n"
                                "\n"
                                "[ software\\\\quenor\\ ]\n" // its parent, spelled differently
                                "LastCardReader=Reader 1\n");
    const std::u16string key = u"Software\\Quenor\\Zantrel-Sign";
    ASSERT_NE(document.findValue(key, u"tracefile"), nullptr);
    EXPECT_EQ(document.findValue(key, u"TRACEFILE")->data, utf16Bytes(u"/tmp/trace.txt"));
    EXPECT_EQ(document.findValue(key, u"CardReaderMode")->type, 1u);
    EXPECT_EQ(document.findValue(key, u"Template")->type, 2u);
    // %25 stands for a percent sign, while the first % is followed by HO, which is no pair of hex
    // digits, and stays as it is.
    EXPECT_EQ(document.findValue(key, u"Template")->data, utf16Bytes(u"%HOME%/x"));
    // Data of type 3 is taken byte by byte and not widened to UTF-16, so %01%ff gives two bytes.
    EXPECT_EQ(document.findValue(key, u"Blob")->data, SettingsBytes("\x01\xFF", 2));
    EXPECT_NE(document.findValue(u"SOFTWARE\\QUENOR", u"LastCardReader"), nullptr);
    EXPECT_TRUE(document.hasKey(u"software"));
    EXPECT_TRUE(document.hasKey(u""));
    // A path matches by whole key names, so the beginning of one is not a key.
    EXPECT_FALSE(document.hasKey(u"Software\\Quen"));
}

TEST(SettingsDocument, DamagedTextLosesOnlyDamagedLines)
{
    std::string text = "Orphan=before any key\n"
                       "[Key]\n"
                       "garbage without equals\n"
                       "Bad:type=x\n"
                       "Huge:99999999999=x\n"
                       "[unterminated\n"
                       "Good=yes\n"
                       "Invalid=\xFF\xFE\n"
                       "Escape=%G1%4\n"
                       "=default value\n";
    // The length is passed because the text starts with null bytes, which would otherwise end it
    // at once. The line does not begin with its bracket and opens no key, so Truncated still lands
    // in Key.
    text += std::string("\0\0\x01[Key2]\n", 10);
    text += "Truncated=last line without line feed";
    const SettingsDocument document = SettingsDocument::parse(text);
    EXPECT_EQ(document.findValue(u"", u"Orphan"), nullptr);
    EXPECT_EQ(document.findValue(u"Key", u"Bad"), nullptr);
    EXPECT_EQ(document.findValue(u"Key", u"Huge"), nullptr);
    EXPECT_EQ(document.findValue(u"Key", u"Good")->data, utf16Bytes(u"yes"));
    // Each invalid byte turns into one U+FFFD, and the line itself is kept.
    EXPECT_EQ(document.findValue(u"Key", u"Invalid")->data, utf16Bytes(u"\uFFFD\uFFFD"));
    EXPECT_EQ(document.findValue(u"Key", u"Escape")->data, utf16Bytes(u"%G1%4"));
    EXPECT_EQ(document.findValue(u"Key", u"")->data, utf16Bytes(u"default value"));
    EXPECT_EQ(document.findValue(u"Key", u"Truncated")->data,
              utf16Bytes(u"last line without line feed"));

    // Arbitrary bytes never stop the parser.
    std::string noise;
    // 251 is prime and does not divide 7919, so the values run through 0 to 250 in a scattered
    // order, line feeds, brackets and percent signs among them.
    for (int i = 0; i < 4096; ++i) {
        noise.push_back(static_cast<char>((i * 7919) % 251));
    }
    EXPECT_NO_THROW(SettingsDocument::parse(noise));
}

TEST(SettingsDocument, AwkwardNamesAndValuesSurviveRewriting)
{
    // Most cases put a character that means something in the file where it would be misread: a
    // bracket in a key, an equals sign in a name, blanks at the ends, a line feed or null in the
    // data.
    struct Case {
        std::u16string key;
        std::u16string name;
        uint32_t type;
        SettingsBytes data;
    } cases[] = {
        {u"A]b\\c", u"x=y:z", 1, utf16Bytes(u"a=b")},
        {u"A", u"#not a comment", 1, utf16Bytes(u"  blanks at both ends  ")},
        {u"A", u"[not a key", 1, utf16Bytes(u"line\nfeed\rand\ttab")},
        {u"A", u" spaced name ", 1, utf16Bytes(std::u16string(u"nul\0inside\0", 11))},
        {u"A", u"100%", 1, utf16Bytes(u"%41 stays %41")},
        {u"K\u00E4se", u"\u20AC", 1, utf16Bytes(u"M\u00FCller \U0001F600")},
        {u"A", u"binary", 3, SettingsBytes("\0\x80\xFF%=\n", 6)},
        {u"A", u"expand", 2, utf16Bytes(u"%PATH%")},
        {u"A", u"empty", 1, ""},
    };
    SettingsDocument document;
    for (const Case& c : cases) {
        document.setValue(c.key, c.name, c.type, c.data);
    }
    // A key without values has to be written too, or it would be gone after rereading.
    document.addKey(u"Empty\\Key");
    const SettingsDocument reread = SettingsDocument::parse(document.serialize());
    for (const Case& c : cases) {
        const SettingsValue* value = reread.findValue(c.key, c.name);
        ASSERT_NE(value, nullptr) << document.serialize();
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->data, c.data);
    }
    EXPECT_TRUE(reread.hasKey(u"Empty\\Key"));
}

TEST(SettingsDocument, KeysAndPaths)
{
    EXPECT_EQ(SettingsDocument::normalizePath(u"\\a\\\\b\\"), u"a\\b");
    SettingsDocument document;
    EXPECT_TRUE(document.addKey(u"a\\b\\c"));
    EXPECT_FALSE(document.addKey(u"A\\B\\C"));
    EXPECT_FALSE(document.addKey(u"a\\b")); // exists as the parent of a\b\c
    EXPECT_TRUE(document.hasKey(u"a\\b"));
    EXPECT_FALSE(document.hasKey(u"a\\bc"));

    document.setValue(u"a", u"v", 1, utf16Bytes(u"1"));
    document.setValue(u"A", u"V", 2, utf16Bytes(u"2"));
    EXPECT_EQ(document.findValue(u"a", u"v")->type, 2u);
    EXPECT_EQ(document.findValue(u"a", u"v")->name, u"v"); // first spelling kept
    // A string value holds whole code units of two bytes, so the odd third byte is dropped.
    document.setValue(u"a", u"odd", 1, "abc");
    EXPECT_EQ(document.findValue(u"a", u"odd")->data, "ab");
}
