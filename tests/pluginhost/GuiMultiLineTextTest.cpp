#include "DrawnDialog/GuiMultiLineText.h"

#include "DrawnFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

class MultiLineText : public ZsTest::DrawnFixture {
protected:
    // A text in the fixed-pitch font, so that widths count characters.
    HeapObjectPtr<GuiMultiLineText> fixedText(const std::string& text, int32_t characters)
    {
        const HeapObjectPtr<GuiMultiLineText> view = GuiMultiLineText::create(GuiElementRef(root_));
        view->setFontKind(1);
        view->setText(text);
        view->setBounds(0, 0, characters * characterWidth(*view), 100);
        return view;
    }

    static int32_t characterWidth(GuiMultiLineText& view)
    {
        GuiTextDrawer& drawer = view.getTextDrawer();
        drawer.setText("x");
        return drawer.getTextWidth();
    }
};

TEST_F(MultiLineText, BreaksAtBlanksInsideWordsAndAtLineEnds)
{
    struct Case {
        const char* text;
        int32_t characters;
        std::vector<std::string> lines;
    };
    const std::string ae = "\xc3\xa4";
    const std::vector<Case> cases = {
        {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
        {"aaaa bbbb", 9, {"aaaa bbbb"}},
        // Only the separator at the break is dropped.
        {"aaaaa  bbb", 5, {"aaaaa", " bbb"}},
        {"aaa  bbb", 5, {"aaa ", "bbb"}},
        {"aaa\tbbb", 5, {"aaa", "bbb"}},
        // A word longer than the width is cut where it stops fitting.
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"ab abcdefgh", 5, {"ab", "abcde", "fgh"}},
        // LF and CR LF end lines alike; a lone CR stays in its line.
        {"ab\ncd", 10, {"ab", "cd"}},
        {"ab\r\ncd", 10, {"ab", "cd"}},
        {"ab\rcd", 10, {"ab\rcd"}},
        {"a\n\nb\n", 10, {"a", "", "b"}},
        {"a\r\n\r\nb", 10, {"a", "", "b"}},
        {"aaa bbb\r\nccc", 4, {"aaa", "bbb", "ccc"}},
        // Two-byte characters are never split.
        {"\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", 4, {ae + ae + ae + ae, ae + ae}},
        // Narrower than four "x": one unbroken line.
        {"aaa bbb\nccc", 3, {"aaa bbb\nccc"}},
        {"", 10, {}},
    };
    for (const Case& c : cases) {
        const HeapObjectPtr<GuiMultiLineText> view = fixedText(c.text, c.characters);
        EXPECT_EQ(view->getLines(), c.lines) << c.text;
        EXPECT_EQ(view->getTotalHeight(),
                  static_cast<int32_t>(c.lines.size()) * view->getLineHeight())
            << c.text;
    }
}

TEST_F(MultiLineText, NewBoundsTextOrFontBreakTheLinesAgain)
{
    const HeapObjectPtr<GuiMultiLineText> view = fixedText("iii lll iii", 7);
    const int32_t cw = characterWidth(*view);
    ASSERT_EQ(view->getLines().size(), 2U);
    view->setBounds(0, 0, 11 * cw, 100);
    EXPECT_EQ(view->getLines(), std::vector<std::string>{"iii lll iii"});
    view->setText("iii lll iii jjj");
    EXPECT_EQ(view->getLines(), (std::vector<std::string>{"iii lll iii", "jjj"}));
    // The proportional font is narrower than the fixed one for these.
    view->setFontKind(0);
    EXPECT_EQ(view->getLines(), std::vector<std::string>{"iii lll iii jjj"});
}

// What the lines must be, found the slow way: for each line the longest
// prefix up to a blank that fits, measured whole, else the longest
// character prefix that fits, else the whole segment.
std::vector<std::string> slowLines(const std::string& text, int32_t maxWidth, GuiTextDrawer& drawer)
{
    const auto width = [&](size_t from, size_t to) {
        drawer.setText(text.substr(from, to - from));
        return drawer.getTextWidth();
    };
    const auto isStart = [&](size_t i) {
        return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    };
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t segmentEnd = text.find('\n', start);
        segmentEnd = segmentEnd == std::string::npos ? text.size() : segmentEnd;
        size_t end = segmentEnd;
        if (width(start, segmentEnd) > maxWidth) {
            end = std::string::npos;
            for (size_t i = segmentEnd; i-- > start;) {
                if (text[i] == ' ' && width(start, i) <= maxWidth) {
                    end = i;
                    break;
                }
            }
            for (size_t i = segmentEnd; end == std::string::npos && i > start; --i) {
                if (isStart(i) && width(start, i) <= maxWidth) {
                    end = i;
                }
            }
            end = end == std::string::npos ? segmentEnd : end;
        }
        lines.push_back(text.substr(start, end - start));
        if (end >= text.size()) {
            break;
        }
        start = text[end] == ' ' || text[end] == '\n' ? end + 1 : end;
    }
    return lines;
}

TEST_F(MultiLineText, PiecewiseWidthsBreakAsWholeMeasurementsDo)
{
    // Words of proportional letters, umlauts and a euro sign, a few line
    // feeds and one very long word.
    const std::vector<std::string> words = {
        "Lastschrift",
        "an",
        "Erika",
        "Mustermann,",
        "1.234,56",
        "\xe2\x82\xac",
        "f\xc3\xbcr",
        "Auftrag",
        "Nr.",
        "i",
        "WWW",
        "illimitable",
        "Donaudampfschifffahrtsgesellschaftskapit\xc3\xa4nswitwe"};
    std::mt19937 random(7);
    std::string text;
    for (int32_t i = 0; i < 250; ++i) {
        text += words[random() % words.size()];
        text += random() % 15 == 0 ? "\n" : " ";
    }
    for (const int32_t width : {60, 137, 400}) {
        const HeapObjectPtr<GuiMultiLineText> view = GuiMultiLineText::create(GuiElementRef(root_));
        view->setText(text);
        view->setBounds(0, 0, width, 100);
        EXPECT_EQ(view->getLines(), slowLines(text, width, view->getTextDrawer())) << width;
    }
}

TEST_F(MultiLineText, LinesAreDrawnFromTheOffsetInTheirColour)
{
    // Full blocks: pixels of the text colour itself.
    const std::string block = "\xe2\x96\x88";
    const HeapObjectPtr<GuiMultiLineText> view = fixedText(block + "\n" + block + "\n" + block, 10);
    const int32_t lh = view->getLineHeight();
    paint();
    const int32_t perLine = count(GuiColourId::Text);
    ASSERT_GT(perLine, 3 * 10);
    EXPECT_EQ(count(GuiColourId::Text, 0, 3 * lh, Width, Height - 3 * lh), 0);

    view->setScrollOffset(lh);
    paint();
    EXPECT_EQ(count(GuiColourId::Text), perLine * 2 / 3);

    struct Case {
        bool disabled;
        bool coloured;
        int32_t shown;
    };
    for (const Case& c :
         {Case{false, true, GuiColourId::SelectionBackground},
          Case{true, true, GuiColourId::Disabled}, Case{true, false, GuiColourId::Disabled}}) {
        view->setDisabled(c.disabled);
        if (c.coloured) {
            view->setTextColour(core_->getColour(GuiColourId::SelectionBackground));
        } else {
            view->clearTextColour();
        }
        paint();
        EXPECT_EQ(count(c.shown), perLine * 2 / 3) << c.disabled << c.coloured;
    }
}

} // namespace
