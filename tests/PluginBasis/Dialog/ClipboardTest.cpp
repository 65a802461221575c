/*
 * Checks the text side of Clipboard against a scripted clipboard instead of the real one. Writing
 * turns UTF-8 into a zero-terminated Unicode block with CR LF line ends, and reading turns such a
 * block, or plain text from elsewhere, back into UTF-8. A clipboard that is busy or empty gives an
 * empty text instead of an error.
 */
#include "Dialog/Clipboard.h"

#include "platform/SystemDialogs.h"
#include "support/ScriptedSystemDialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using namespace std::literals;
using SecurityApi::makeHeapObject;

namespace {

class ClipboardText : public ::testing::Test {
protected:
    // Has to be declared before the clipboard, whose initialiser uses it, because members are
    // initialised in the order of their declaration.
    std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs =
        std::make_shared<Platform::ScriptedSystemDialogs>();
    SecurityApi::HeapObjectPtr<Clipboard> clipboard = makeHeapObject<Clipboard>(nullptr, dialogs);
};

struct TextCase {
    const char* name;
    std::string text;
    std::u16string onTheClipboard;
    // Not always equal to the text put on: line ends come back as CR LF.
    std::string readBack;
};

TEST_F(ClipboardText, TextGoesOnAsUnicodeWithCrLfAndComesBackAsUtf8)
{
    const std::vector<TextCase> cases = {
        {"empty", "", u"", ""},
        {"line ends", "a\nb\r\nc\rd", u"a\r\nb\r\nc\r\nd", "a\r\nb\r\nc\r\nd"},
        {"beyond the first plane", "\xc3\xa4\xf0\x9f\x98\x80", u"\u00e4\U0001F600",
         "\xc3\xa4\xf0\x9f\x98\x80"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard->setText(c.text);
        ASSERT_TRUE(dialogs->clipboard());
        EXPECT_EQ(dialogs->clipboard()->first, Platform::ClipboardFormatUnicodeText);
        EXPECT_EQ(dialogs->clipboard()->second, Platform::unicodeClipboardBlock(c.onTheClipboard));
        EXPECT_EQ(clipboard->getText(), c.readBack);
    }
}

TEST_F(ClipboardText, ReadingStopsAtTheTerminatingZeroOfTheBlock)
{
    // Two bytes per character, low byte first: a, b, the terminating zero and then a stray z that
    // must not be read. The s suffix keeps the zeros inside the literal.
    dialogs->setClipboardData(nullptr, Platform::ClipboardFormatUnicodeText, "a\0b\0\0\0z\0"s);
    EXPECT_EQ(clipboard->getText(), "ab");
}

TEST_F(ClipboardText, PlainTextOfAnotherProgramReadsAsUnicodeText)
{
    // FC and DF are single-byte characters that become two bytes each in UTF-8. The literal is
    // split because the e would otherwise be read as another hex digit of \xdf.
    dialogs->setClipboardData(nullptr, Platform::ClipboardFormatText,
                              "Gr\xfc\xdf"
                              "e\0"s);
    EXPECT_EQ(clipboard->getText(), "Gr\xc3\xbc\xc3\x9f"
                                    "e");
}

TEST_F(ClipboardText, AClipboardThatCannotBeOpenedReadsEmptyAndStaysAsItIs)
{
    EXPECT_EQ(clipboard->getText(), "") << "nothing on it yet";
    dialogs->putClipboardText("kept");
    dialogs->setClipboardBusy(true);
    // The text is dropped silently. A caller gets no sign that the clipboard still holds the old
    // content.
    clipboard->setText("lost");
    EXPECT_EQ(clipboard->getText(), "");
    dialogs->setClipboardBusy(false);
    EXPECT_EQ(clipboard->getText(), "kept");
}

TEST_F(ClipboardText, ThereIsNoSelectionBuffer)
{
    dialogs->putClipboardText("on the clipboard");
    EXPECT_EQ(clipboard->getSelectionText(), "");
}

} // namespace
