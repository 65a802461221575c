/*
 * Drives a drawn input field and its content object through keys, mouse events and a scripted
 * clock, then checks text, caret, selection, scroll offset, blink state, clipboard and painted
 * pixels. The fixture builds core data, a root box and the field in that order, and most tests
 * then talk to the content directly, so the root's own dispatch is bypassed except in the focus
 * test. Positions count characters, while the strings are UTF-8 and the text drawer works in
 * UTF-16 units. Timer tests pump the rig before they advance its clock, so that the periods are
 * counted from that point.
 */
#include "DrawnDialog/GuiInputField.h"
#include "DrawnDialog/GuiBox.h"
#include "DrawnDialog/GuiDrawer.h"
#include "DrawnDialog/GuiDrawerImpl.h"
#include "DrawnDialog/GuiTextDrawerImplFactory.h"
#include "WindowThreadRig.h"

#include "Core/InputParameters.h"
#include "Core/Tools.h"
#include "Dialog/Clipboard.h"
#include "platform/Gdi.h"
#include "support/DejaVuFonts.h"
#include "support/RecordingLogger.h"
#include "support/ScriptedSystemDialogs.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using K = GuiKeyEvent;

namespace {

// The root box, the bitmap and the pixel loops in count() share this size, so a field placed by a
// test has to fit inside it.
constexpr int32_t Width = 260;
constexpr int32_t Height = 60;
// "●"
const std::string Dot = "\xe2\x97\x8f";

// Gives back a new object on each call, so a test can add settings of its own before it hands the
// parameters to build().
HeapObjectPtr<InputParameters> dejaVuParameters()
{
    auto parameters = makeHeapObject<InputParameters>();
    parameters->set("GuiFontName", "DejaVu Sans");
    parameters->set("FontSize", "16");
    return parameters;
}

// A focused input field in a root box, on the rig's window thread, with
// the scripted clipboard and a memory canvas for paints.
class InputField : public ::testing::Test {
protected:
    // Expected scroll offsets and line heights come from font metrics, so the fonts are pinned
    // before the first field is built.
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    void SetUp() override { build(dejaVuParameters(), 200); }

    // May run twice in one test: SetUp() calls it first, and the colour test calls it again with
    // other parameters. Core, root, field and content are then replaced together, while the rig
    // and the scripted dialogs stay. Pointers or references taken from the earlier content must
    // not be used afterwards.
    void build(const HeapObjectPtr<InputParameters>& parameters, int32_t fieldWidth)
    {
        core = makeHeapObject<GuiCoreData>(
            parameters, makeHeapObject<GuiTextDrawerImplFactory>(rig.window()),
            makeHeapObject<Clipboard>(rig.window(), dialogs), rig.timerFactory());
        root = makeHeapObject<GuiBox>(core);
        root->setBounds(0, 0, Width, Height);
        root->setColour(GuiColourId::Background);
        field = GuiInputField::create(GuiElementRef(root));
        content = field->getContent();
        // The height comes from the content, which works it out from the font, so the content has
        // to be fetched before the field gets its bounds.
        field->setBounds(10, 10, fieldWidth, content->getBoxHeight());
        field->setFocused(true);
        rig.pump();
    }

    void TearDown() override
    {
        // The canvas exists only if the test painted. The old bitmap is selected back first,
        // because GDI does not delete a bitmap that is still selected into a device context.
        if (dc_ != nullptr) {
            Platform::selectObject(dc_, previous_);
            Platform::deleteObject(bitmap_);
            Platform::deleteDc(dc_);
        }
    }

    bool key(int32_t code, std::string text = {})
    {
        return content->handleKey(K{code, std::move(text)});
    }

    // The text with the caret at the position.
    void textWithCaret(const std::string& text, int32_t caret)
    {
        // Relies on setText() leaving the caret at 0 and the selection off: the caret is then
        // walked right one character at a time. The assertion checks the arrival, but a failed
        // ASSERT in a helper leaves just the helper, and the calling test runs on.
        content->setText(text);
        for (int32_t i = 0; i < caret; ++i) {
            key(GuiKeyCode::Right);
        }
        ASSERT_EQ(content->getCaret(), caret);
    }

    // The first x in content coordinates that falls on the character
    // position.
    int32_t xOf(int32_t position)
    {
        // Scans from 20 pixels left of the content to 20 pixels right of it, so that the positions
        // at both ends of the text can be hit. The answer depends on the current scroll offset and
        // has to be asked for again after a scroll.
        for (int32_t x = -20; x < content->getWidth() + 20; ++x) {
            if (content->charIndexAt(x) == position) {
                return x;
            }
        }
        ADD_FAILURE() << "no x falls on " << position;
        return 0;
    }

    // The click count belongs to a single press. A double click is therefore played as click(p, 1)
    // followed by click(p, 2), and a triple click adds click(p, 3).
    void click(int32_t position, int32_t clicks)
    {
        const int32_t x = xOf(position);
        content->mousePressed(x, 3, clicks);
        content->mouseReleased(x, 3, clicks);
    }

    void paint()
    {
        // Bitmap and device context are made at the first paint and kept, so a later paint draws
        // over the earlier one. Colour counts after a repaint hold because the root box repaints
        // its whole background first.
        if (dc_ == nullptr) {
            dc_ = Platform::createCompatibleDc(nullptr);
            bitmap_ = Platform::createCompatibleBitmap(dc_, Width, Height);
            previous_ = Platform::selectObject(dc_, bitmap_);
        }
        GuiDrawer drawer(
            makeHeapObject<GuiDrawerImpl>(makeHeapObject<DrawingContext>(nullptr, dc_)));
        drawer.setCoreData(core);
        root->paintTree(drawer);
    }

    // Compares exact colours. Glyph pixels blended with the background by smoothing are not
    // counted, so text colours are tested with "greater than 0" and not with a fixed number.
    int32_t count(GuiColour colour) const
    {
        int32_t n = 0;
        for (int32_t y = 0; y < Height; ++y) {
            for (int32_t x = 0; x < Width; ++x) {
                n += Platform::getPixel(dc_, x, y) == colour.toColourRef() ? 1 : 0;
            }
        }
        return n;
    }

    std::optional<std::string> clipboardText() const { return dialogs->clipboardText(); }

    // Members are destroyed in reverse order, so the references to content, field, root and core
    // are released before the dialogs and the rig they were built on. Keep these two in front.
    ZsTest::WindowThreadRig rig;
    std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs =
        std::make_shared<Platform::ScriptedSystemDialogs>();
    HeapObjectPtr<GuiCoreData> core;
    HeapObjectPtr<GuiBox> root;
    HeapObjectPtr<GuiInputField> field;
    HeapObjectPtr<GuiInputFieldContent> content;

private:
    // Null until the first paint(); TearDown() reads it to tell whether there is anything to free.
    Platform::DeviceContext* dc_ = nullptr;
    Platform::GdiObject bitmap_ = nullptr;
    Platform::GdiObject previous_ = nullptr;
};

// Both from and caret count characters, not bytes: in a three-character text with a two-byte
// letter in the middle the end is 3, although the string holds 4 bytes.
struct MoveCase {
    const char* name;
    std::string text;
    int32_t from;
    int32_t code;
    int32_t caret;
};

TEST_F(InputField, CaretKeysMoveByCharactersAndWords)
{
    // The literal is split because a hex escape takes in as many hex digits as follow it; written
    // in one piece, the "b" would become part of the escape.
    const std::string umlaut = "a\xc3\xa4"
                               "b";
    // A word move to the right stops at the end of a word and skips spaces in front of it: from 3
    // in "abc def" it passes the space and lands on 7. To the left it stops at a word's start, so
    // 7 goes to 4. At either end of the text the caret stays, yet the key still counts as used.
    const std::vector<MoveCase> cases = {
        {"word end from inside a word", "abc def", 1, GuiKeyCode::CtrlRight, 3},
        {"word end from before the space", "abc def", 3, GuiKeyCode::CtrlRight, 7},
        {"word start from the end", "abc def", 7, GuiKeyCode::CtrlLeft, 4},
        {"word start at the start", "abc def", 0, GuiKeyCode::CtrlLeft, 0},
        {"word end at the end", "abc def", 7, GuiKeyCode::CtrlRight, 7},
        {"left at the start", "abc", 0, GuiKeyCode::Left, 0},
        {"right at the end", "abc", 3, GuiKeyCode::Right, 3},
        {"home", "abc def", 5, GuiKeyCode::Home, 0},
        {"end", "abc def", 2, GuiKeyCode::End, 7},
        {"left over a two-byte character", umlaut, 2, GuiKeyCode::Left, 1},
        {"right over a four-byte character", "\xf0\x9f\x98\x80x", 0, GuiKeyCode::Right, 1},
    };
    // The rows share one field. Each starts clean because textWithCaret() sets the text anew.
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        textWithCaret(c.text, c.from);
        EXPECT_TRUE(key(c.code));
        EXPECT_EQ(content->getCaret(), c.caret);
        EXPECT_FALSE(content->isSelectionOn());
        EXPECT_EQ(content->getText(), c.text);
    }
}

struct EditCase {
    const char* name;
    std::string text;
    int32_t from;
    K key;
    std::string result;
    int32_t caret;
};

TEST_F(InputField, EditingKeysRemoveAndInsertWholeCharacters)
{
    const std::string umlaut = "a\xc3\xa4"
                               "b";
    // The refused characters are U+E000, U+F0001 and U+10FFFD, one from each private-use range;
    // U+D7FF is accepted. A refused character leaves text and caret as they were.
    const std::vector<EditCase> cases = {
        {"backspace removes a two-byte character", umlaut, 2, K{GuiKeyCode::Backspace, ""}, "ab",
         1},
        {"delete removes a two-byte character", umlaut, 1, K{GuiKeyCode::Delete, ""}, "ab", 1},
        {"backspace at the start", "ab", 0, K{GuiKeyCode::Backspace, ""}, "ab", 0},
        {"delete at the end", "ab", 2, K{GuiKeyCode::Delete, ""}, "ab", 2},
        {"typing inserts at the caret", "ac", 1, K{GuiKeyCode::Text, "b"}, "abc", 2},
        {"typing a character beyond the first plane", "ab", 1,
         K{GuiKeyCode::Text, "\xf0\x9f\x98\x80"},
         "a\xf0\x9f\x98\x80"
         "b",
         2},
        {"a private-use character is refused", "ab", 1, K{GuiKeyCode::Text, "\xee\x80\x80"}, "ab",
         1},
        {"a character of plane 15 is refused", "ab", 1, K{GuiKeyCode::Text, "\xf3\xb0\x80\x81"},
         "ab", 1},
        {"a character of plane 16 is refused", "ab", 1, K{GuiKeyCode::Text, "\xf4\x8f\xbf\xbd"},
         "ab", 1},
        {"the last character before the private-use area is taken", "", 0,
         K{GuiKeyCode::Text, "\xed\x9f\xbf"}, "\xed\x9f\xbf", 1},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        textWithCaret(c.text, c.from);
        // True is expected even where nothing changes, as with Backspace at 0 or a refused
        // character: the field has used the key, and the dialog must not act on it.
        EXPECT_TRUE(content->handleKey(c.key));
        EXPECT_EQ(content->getText(), c.result);
        EXPECT_EQ(content->getCaret(), c.caret);
    }
}

TEST_F(InputField, KeysOfTheDialogAndKeysOfAnUnfocusedFieldAreNotUsed)
{
    textWithCaret("abc", 1);
    // False tells the caller that the field did not use the key, which leaves it free for the
    // dialog, for instance to move the focus or to press a button.
    for (const int32_t code : {GuiKeyCode::Up, GuiKeyCode::Down, GuiKeyCode::Escape,
                               GuiKeyCode::Enter, GuiKeyCode::Tab, GuiKeyCode::ShiftTab}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(key(code));
        EXPECT_EQ(content->getCaret(), 1);
    }
    // Without focus even keys that edit or move are turned down, and they leave text and caret
    // untouched.
    field->setFocused(false);
    EXPECT_FALSE(key(GuiKeyCode::Text, "x"));
    EXPECT_FALSE(key(GuiKeyCode::End));
    EXPECT_EQ(content->getText(), "abc");
    EXPECT_EQ(content->getCaret(), 1);
}

TEST_F(InputField, ASelectionStartedAtTheStartIsEmptyAndTypingInsertsNormally)
{
    textWithCaret("bc", 0);
    // Shift+Left at position 0 cannot move, but it does switch the selection on, with anchor and
    // end both 0. Code that asks isSelectionOn() must therefore cope with an empty range.
    EXPECT_TRUE(key(GuiKeyCode::ShiftLeft));
    EXPECT_TRUE(content->isSelectionOn());
    EXPECT_EQ(content->getAnchor(), 0);
    EXPECT_EQ(content->getSelectionEnd(), 0);
    dialogs->putClipboardText("kept");
    EXPECT_TRUE(key(GuiKeyCode::Copy));
    EXPECT_EQ(clipboardText(), "kept") << "an empty selection copies nothing";
    // Replacing the empty range deletes nothing, so "a" goes in at 0 and the caret moves to 1.
    // Typing also switches the selection off.
    EXPECT_TRUE(key(GuiKeyCode::Text, "a"));
    EXPECT_EQ(content->getText(), "abc");
    EXPECT_EQ(content->getCaret(), 1);
    EXPECT_FALSE(content->isSelectionOn());
}

TEST_F(InputField, TypingOverASelectionReplacesIt)
{
    textWithCaret("abc def", 7);
    // Selecting backwards leaves the end below the anchor, here 7 and 4. The pair is not sorted,
    // so code that cuts out the range has to order it first.
    key(GuiKeyCode::CtrlShiftLeft);
    EXPECT_EQ(content->getAnchor(), 7);
    EXPECT_EQ(content->getSelectionEnd(), 4);
    // The selection is removed before the typed character is checked. "def" is gone although
    // U+E000 is refused, and the caret sits at 4, the lower end of the old range.
    key(GuiKeyCode::Text, "\xee\x80\x80");
    EXPECT_EQ(content->getText(), "abc ") << "a refused character still deletes the selection";
    EXPECT_EQ(content->getCaret(), 4);

    key(GuiKeyCode::ShiftHome);
    key(GuiKeyCode::Text, "x");
    EXPECT_EQ(content->getText(), "x");
    EXPECT_EQ(content->getCaret(), 1);
}

TEST_F(InputField, PastingDropsPrivateUseCharacters)
{
    textWithCaret("[]", 1);
    // The middle character is filtered out, so two characters go in at 1 and the caret ends at 1 +
    // 2 = 3.
    dialogs->putClipboardText("a\xee\x80\x80"
                              "b");
    EXPECT_TRUE(key(GuiKeyCode::Paste));
    EXPECT_EQ(content->getText(), "[ab]");
    EXPECT_EQ(content->getCaret(), 3);

    // The two private-use characters fall out and x, y, z, CR and LF remain. Five characters
    // inserted at 3 put the caret at 8, with CR and LF counted separately.
    dialogs->putClipboardText("x\xf3\xb0\x80\x81y\xf4\x8f\xbf\xbdz\r\n");
    key(GuiKeyCode::Paste);
    EXPECT_EQ(content->getText(), "[abxyz\r\n]") << "line breaks are inserted as they come";
    EXPECT_EQ(content->getCaret(), 8);

    // Nothing left to paste: the selection stays.
    key(GuiKeyCode::ShiftHome);
    // Pasting differs from typing here: the text is filtered first, and if nothing is left the
    // selection is not deleted.
    dialogs->putClipboardText("\xee\x80\x80");
    key(GuiKeyCode::Paste);
    EXPECT_EQ(content->getText(), "[abxyz\r\n]");
    EXPECT_TRUE(content->isSelectionOn());
    // A clipboard that cannot be opened pastes nothing.
    dialogs->putClipboardText("q");
    // The selection from before is still on, so a paste that got through would have replaced the
    // selected text with "q".
    dialogs->setClipboardBusy(true);
    key(GuiKeyCode::Paste);
    EXPECT_EQ(content->getText(), "[abxyz\r\n]");
}

TEST_F(InputField, CopyAndCutPutTheSelectedCharactersOnTheClipboard)
{
    textWithCaret("gr\xc3\xbc\xc3\x9f"
                  "e dich",
                  1);
    // From 1 the selection runs to the word end at 5 and takes in "rüße": four characters, six
    // bytes. Copying leaves the text alone.
    key(GuiKeyCode::CtrlShiftRight);
    EXPECT_TRUE(key(GuiKeyCode::Copy));
    EXPECT_EQ(clipboardText(), "r\xc3\xbc\xc3\x9f"
                               "e");
    EXPECT_EQ(content->getText(), "gr\xc3\xbc\xc3\x9f"
                                  "e dich");

    key(GuiKeyCode::End);
    // The text has 10 characters, so two steps back from the end select 8 to 10. After the cut the
    // caret stands at 8, the lower end.
    key(GuiKeyCode::ShiftLeft);
    key(GuiKeyCode::ShiftLeft);
    EXPECT_TRUE(key(GuiKeyCode::Cut));
    EXPECT_EQ(clipboardText(), "ch");
    EXPECT_EQ(content->getText(), "gr\xc3\xbc\xc3\x9f"
                                  "e di");
    EXPECT_EQ(content->getCaret(), 8);
    EXPECT_TRUE(key(GuiKeyCode::Cut)) << "without a selection nothing happens";
    EXPECT_EQ(content->getText(), "gr\xc3\xbc\xc3\x9f"
                                  "e di");
}

TEST_F(InputField, AMaskedFieldShowsDotsAndLetsNothingOut)
{
    content->setMasked(true);
    textWithCaret("1234", 2);
    paint();
    // The drawer holds one dot for each character and not the text itself, so the digits do not
    // reach the drawing code.
    EXPECT_EQ(content->getTextDrawer().getText(), Dot + Dot + Dot + Dot);

    key(GuiKeyCode::CtrlLeft);
    EXPECT_EQ(content->getCaret(), 0);
    key(GuiKeyCode::CtrlRight);
    EXPECT_EQ(content->getCaret(), 4);

    // A marker on the clipboard: if it is still there after Copy and Cut, neither wrote the masked
    // text out. Both keys nevertheless report that they were used.
    dialogs->putClipboardText("before");
    key(GuiKeyCode::ShiftLeft);
    key(GuiKeyCode::ShiftLeft);
    EXPECT_TRUE(key(GuiKeyCode::Copy));
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_TRUE(key(GuiKeyCode::Cut));
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_EQ(content->getText(), "12") << "cut still deletes";

    // Masking blocks the way out but not the way in: after the cut "12" is left with the caret at
    // 2, and the paste makes it "1256".
    dialogs->putClipboardText("56");
    key(GuiKeyCode::Paste);
    EXPECT_EQ(content->getText(), "1256");

    // A double click selects everything: the secret has no words.
    content->setText("12 34");
    // Unmasked, a double click here would stop at the space and select 0 to 2. Stopping there
    // would give away where the space is.
    click(1, 1);
    content->mousePressed(xOf(1), 3, 2);
    content->mouseReleased(xOf(1), 3, 2);
    EXPECT_TRUE(content->isSelectionOn());
    EXPECT_EQ(content->getAnchor(), 0);
    EXPECT_EQ(content->getSelectionEnd(), 5);
}

TEST_F(InputField, ASelectionIsHandedToTheTextDrawerInUtf16Units)
{
    // Four characters, of which the first and the last take two UTF-16 units each. Character
    // positions 1, 3 and 4 thus become units 2, 4 and 6.
    textWithCaret("\xf0\x9f\x98\x80"
                  "ab\xf0\x9f\x98\x80",
                  1);
    key(GuiKeyCode::ShiftRight);
    key(GuiKeyCode::ShiftRight);
    // The drawer's selection is read after a paint, since painting is what hands the current range
    // over; the second check paints again for the same reason.
    paint();
    EXPECT_EQ(content->getTextDrawer().getSelectionStart(), 2);
    EXPECT_EQ(content->getTextDrawer().getSelectionEnd(), 4);
    key(GuiKeyCode::ShiftRight);
    paint();
    EXPECT_EQ(content->getTextDrawer().getSelectionEnd(), 6);
}

TEST_F(InputField, ClicksPlaceTheCaretAndSelectWordsOrEverything)
{
    content->setText("abc def");
    // Position 3 lies between "abc" and the space. The double click selects 0 to 3, and the caret
    // goes to the selection's end.
    click(3, 1);
    click(3, 2);
    EXPECT_TRUE(content->isSelectionOn()) << "a double click on the space takes the word before";
    EXPECT_EQ(content->getAnchor(), 0);
    EXPECT_EQ(content->getSelectionEnd(), 3);
    EXPECT_EQ(content->getCaret(), 3);

    click(1, 1);
    EXPECT_FALSE(content->isSelectionOn());
    EXPECT_EQ(content->getCaret(), 1);
    // The double click selects "abc", so the typed "x" replaces the whole word and the caret
    // follows it to 1.
    click(1, 2);
    key(GuiKeyCode::Text, "x");
    EXPECT_EQ(content->getText(), "x def");
    EXPECT_EQ(content->getCaret(), 1);

    // The third press widens the selection from the word to the whole text, which Delete then
    // empties.
    click(2, 1);
    click(2, 2);
    click(2, 3);
    key(GuiKeyCode::Delete);
    EXPECT_EQ(content->getText(), "");
    EXPECT_EQ(content->getCaret(), 0);
}

TEST_F(InputField, APressOnTheFieldTakesTheFocusOfItsContainer)
{
    field->setFocused(false);
    // The focus first moves to the root, so the press has to win it back. The point (12, 12) lies
    // in the field, whose corner is at (10, 10); the root passes the press down, and afterwards
    // the key as well.
    root->setFocused(true);
    EXPECT_FALSE(content->isFocused());
    root->mousePressed(12, 12, 1);
    root->mouseReleased(12, 12, 1);
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(content->isFocused());
    EXPECT_TRUE(root->handleKey(K{GuiKeyCode::Text, "q"}));
    EXPECT_EQ(content->getText(), "q");
}

TEST_F(InputField, ALongTextScrollsSoThatTheCaretStaysInView)
{
    const std::string text(60, 'm');
    content->setText(text);
    const int32_t half = content->getTextDrawer().getHalfLineHeight();
    // The text is given to the drawer directly so that its width can be measured without a paint.
    content->getTextDrawer().setText(text);
    const int32_t textWidth = content->getTextDrawer().getTextWidth();
    ASSERT_GT(textWidth, content->getWidth());

    key(GuiKeyCode::End);
    // The scroll offset is where the text begins inside the content, so it goes negative as the
    // text moves left. With a content width of 198, a text width of 900 and a half line of 8 it
    // would be 198 - 900 - 8 = -710.
    EXPECT_EQ(content->getScrollX(), content->getWidth() - textWidth - half)
        << "half a line of space after the last character";
    // Back at the start the offset is 1, not 0, which is also the upper bound for scrolling by
    // mouse.
    key(GuiKeyCode::Home);
    EXPECT_EQ(content->getScrollX(), 1);
}

TEST_F(InputField, HoldingTheMouseLeftOfTheFieldScrollsEvery40Milliseconds)
{
    const std::string text(60, 'm');
    content->setText(text);
    key(GuiKeyCode::End);
    const int32_t half = content->getTextDrawer().getHalfLineHeight();
    const int32_t end = content->getScrollX();

    content->mousePressed(content->getWidth() - 5, 3, 1);
    const int32_t anchor = content->getAnchor();
    content->mouseExited(-5, 3);
    // The first move outside scrolls at once by half a line; the timer adds the further steps.
    content->mouseMoved(-5, 3);
    EXPECT_EQ(content->getScrollX(), end + half);
    rig.pump();
    // 39 milliseconds change nothing and the 40th scrolls once. After the third round the offset
    // is end + 4 * half: one step from the move and three from the timer. The anchor stays put,
    // while the selection's end follows the character that has slid under the mouse.
    for (int32_t tick = 1; tick <= 3; ++tick) {
        rig.advance(39);
        EXPECT_EQ(content->getScrollX(), end + tick * half);
        rig.advance(1);
        EXPECT_EQ(content->getScrollX(), end + (tick + 1) * half);
        EXPECT_TRUE(content->isSelectionOn());
        EXPECT_EQ(content->getAnchor(), anchor);
        EXPECT_EQ(content->getSelectionEnd(), content->charIndexAt(-5));
    }
    // Bounded at the start of the text.
    rig.advanceInSteps(40 * 200, 40);
    EXPECT_EQ(content->getScrollX(), 1);
    EXPECT_EQ(content->getSelectionEnd(), 0);

    content->mouseReleased(-5, 3, 1);
    rig.advance(400);
    EXPECT_EQ(content->getScrollX(), 1);
}

TEST_F(InputField, TheCaretBlinksEvery500MillisecondsWhileFocused)
{
    content->setText("abc");
    key(GuiKeyCode::End);
    rig.pump();
    EXPECT_TRUE(content->isCaretVisible());
    rig.advance(499);
    EXPECT_TRUE(content->isCaretVisible());
    rig.advance(1);
    EXPECT_FALSE(content->isCaretVisible());
    rig.advance(500);
    EXPECT_TRUE(content->isCaretVisible());
    // The key arrives 250 milliseconds into a period. The caret is still visible 499 milliseconds
    // later, so the key must have restarted the period; on the old rhythm it would have vanished
    // after 250.
    rig.advance(250);
    key(GuiKeyCode::Left);
    EXPECT_TRUE(content->isCaretVisible()) << "a key shows the caret at once";
    rig.pump();
    rig.advance(499);
    EXPECT_TRUE(content->isCaretVisible());

    field->setFocused(false);
    // One more millisecond makes the next blink due. By then the timer is stopped, and the longer
    // wait shows that it does not start again without focus.
    rig.advance(1);
    EXPECT_FALSE(content->getBlinkTimer()->isRunning());
    rig.advance(2000);
    EXPECT_FALSE(content->getBlinkTimer()->isRunning());
}

TEST_F(InputField, APlaceholderShowsInItsColourUntilSomethingIsTyped)
{
    const GuiColour grey{128, 129, 130};
    content->setPlaceholder("PIN", grey);
    // The placeholder is looked for in an empty, unfocused field. The second paint has both focus
    // and a character, and must leave no pixel in that colour.
    field->setFocused(false);
    paint();
    EXPECT_GT(count(grey), 0);
    field->setFocused(true);
    key(GuiKeyCode::Text, "1");
    paint();
    EXPECT_EQ(count(grey), 0);
}

TEST_F(InputField, TheFrameTakesTheLooksInputFieldColours)
{
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><properties>"
                                 "<entry key=\"InputFieldBackgroundColour\">#102030</entry>"
                                 "<entry key=\"FocusedInputFieldBackgroundColour\">#405060</entry>"
                                 "<entry key=\"InputFieldBorderColour\">#708090</entry>"
                                 "</properties>";
    // The look travels as a zip archive with a parameters.xml, base64-coded in one dialog
    // parameter. It has to be in place before build(), which hands the parameters to the new core
    // data.
    std::vector<ZsTest::ZipEntry> entries;
    entries.emplace_back("parameters.xml", document);
    const HeapObjectPtr<InputParameters> parameters = dejaVuParameters();
    parameters->set("PluginGui", base64Encode(ZsTest::makeZip(entries)));
    build(parameters, 100);

    paint();
    // The border and the caret take pixels from the field's area, so the background is asked to
    // fill more than half of it and not the whole.
    const int32_t area = 100 * content->getBoxHeight();
    EXPECT_GT(count(GuiColour{0x40, 0x50, 0x60}), area / 2) << "focused";
    EXPECT_EQ(count(GuiColour{0x10, 0x20, 0x30}), 0);
    // The top and bottom edges of a field 100 wide give 200 pixels between them, so a higher count
    // means that the sides are drawn too.
    EXPECT_GT(count(GuiColour{0x70, 0x80, 0x90}), 2 * 100) << "the border all round";
    field->setFocused(false);
    paint();
    EXPECT_GT(count(GuiColour{0x10, 0x20, 0x30}), area / 2);
}

TEST_F(InputField, NothingTypedIsTraced)
{
    auto logger = makeHeapObject<ZsTest::RecordingLogger>();
    // The logger joins after the field is built, so entries from the set-up are not recorded. The
    // test then covers masked and plain typing, a copy and a paint, and demands that there be no
    // entry at all.
    core->setLogger(logger);
    content->setMasked(true);
    for (const char* digit : {"4", "7", "1", "1"}) {
        key(GuiKeyCode::Text, digit);
    }
    content->setMasked(false);
    key(GuiKeyCode::Text, "x");
    key(GuiKeyCode::ShiftHome);
    key(GuiKeyCode::Copy);
    paint();
    EXPECT_TRUE(logger->snapshot().empty());
}

TEST_F(InputField, APinStaysReadableAfterTheFieldIsHiddenByAStatusPage)
{
    content->setMasked(true);
    content->setText("");
    for (const char* digit : {"4", "7", "1", "1"}) {
        key(GuiKeyCode::Text, digit);
    }
    // The status page that follows hides the field and takes its focus.
    field->setFocused(false);
    // Hiding must not clear the text, because the PIN is read after the page has changed. Clearing
    // is left to whoever shows the next page, by setText("").
    field->setHidden(true);
    paint();
    rig.advance(1000);
    EXPECT_EQ(content->getText(), "4711");
    // The next secret page starts empty.
    content->setText("");
    EXPECT_EQ(content->getText(), "");
}

} // namespace
