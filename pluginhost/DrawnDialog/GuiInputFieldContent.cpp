/*
 * Edits one line of UTF-8 text and draws it with caret, selection, mask and placeholder. Caret and
 * selection ends count characters; they are turned into byte offsets for editing and into UTF-16
 * positions for the drawer's selection. Keys and the mouse change these positions, then bring the
 * caret into view and restart its blinking. scrollX_ is where the text starts: 1 at rest, and
 * smaller as the text moves left. A single text drawer serves both measuring and painting, so each
 * measurement replaces the text it holds.
 */
#include "GuiInputFieldContent.h"

#include "GuiColourMap.h"
#include "GuiDrawer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr int32_t DefaultFontSize = 16;
constexpr double BlinkMilliseconds = 500.0;
constexpr double DragMilliseconds = 40.0;
// "●", U+25CF.
constexpr const char* MaskCharacter = "\xe2\x97\x8f";

// In UTF-8 the bytes after the first of a character have 10 as their top two bits.
bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Counts the bytes that start a character, so the two bytes of "é" count once.
int32_t codePointCount(std::string_view text)
{
    int32_t count = 0;
    for (const char c : text) {
        count += isContinuationByte(c) ? 0 : 1;
    }
    return count;
}

// The byte offset of character `index`; the size at or beyond the end.
size_t byteOffset(std::string_view text, int32_t index)
{
    // In "aéb" index 2 gives offset 3: one byte for the a and two for the é.
    size_t offset = 0;
    for (int32_t i = 0; i < index && offset < text.size(); ++i) {
        ++offset;
        while (offset < text.size() && isContinuationByte(text[offset])) {
            ++offset;
        }
    }
    return offset;
}

// The code point that starts at the offset, and the offset after it.
char32_t decodeAt(std::string_view text, size_t& offset)
{
    // The offset must lie inside the text. The bytes C3 A9 give 3 shifted left by six, plus 29
    // hex, which is E9, the code point of "é".
    const auto lead = static_cast<unsigned char>(text[offset++]);
    int32_t following = 0;
    char32_t value = lead;
    if (lead >= 0xF0) {
        following = 3;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        following = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        following = 1;
        value = lead & 0x1F;
    }
    // Stops at the end or at a byte that starts another character, so a cut-off sequence doesn't
    // swallow what follows it.
    for (int32_t i = 0; i < following && offset < text.size() && isContinuationByte(text[offset]);
         ++i) {
        value = (value << 6) | (static_cast<unsigned char>(text[offset++]) & 0x3F);
    }
    return value;
}

// The private-use area of the first plane, and the planes 15 and 16 whole:
// their private-use areas and the two noncharacters at the end of each.
bool isPrivateUse(char32_t c)
{
    return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

std::string withoutPrivateUse(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (size_t offset = 0; offset < text.size();) {
        const size_t start = offset;
        // decodeAt moves the offset past the character, so the bytes from start to offset are the
        // whole character.
        if (!isPrivateUse(decodeAt(text, offset))) {
            kept.append(text.substr(start, offset - start));
        }
    }
    return kept;
}

} // namespace

GuiInputFieldContent::GuiInputFieldContent(SecurityApi::HeapObjectPtr<GuiCoreData> coreData)
    : GuiElement(coreData)
{
    SecurityApi::HeapObjectPtr<GuiTextDrawerImpl> impl =
        coreData ? coreData->createTextDrawerImpl()
                 : SecurityApi::makeHeapObject<GuiTextDrawerImplFactory>(nullptr)->create();
    fontSize_ = coreData ? coreData->getFontSize() : DefaultFontSize;
    textDrawer_ = SecurityApi::makeHeapObject<GuiTextDrawer>(coreData, std::move(impl));
    textDrawer_->setFontSize(fontSize_);
    // There is a timer object even without core data, so the blink code can call it without
    // testing for null.
    blinkTimer_ = coreData ? coreData->getTimerFactory()->createTimer()
                           : SecurityApi::makeHeapObject<Timer>(nullptr, nullptr, nullptr);
}

GuiInputFieldContent::~GuiInputFieldContent()
{
    // Both timers call methods of this element, so they are stopped before its members go. The
    // drag timer doesn't exist until the first drag.
    blinkTimer_->stop();
    if (dragTimer_) {
        dragTimer_->stop();
    }
}

void GuiInputFieldContent::setText(const std::string& text)
{
    text_.assign(text);
    // The old positions could lie beyond the new text. With the caret at 0, the next paint also
    // puts the text back to its start.
    caret_ = 0;
    selectionOn_ = false;
    anchor_ = 0;
    selectionEnd_ = 0;
    invalidateAll();
}

std::string GuiInputFieldContent::getText() const
{
    return std::string(text_.view());
}

void GuiInputFieldContent::setPlaceholder(const std::string& text,
                                          const Optional<GuiColour>& colour)
{
    placeholder_ = text;
    placeholderColour_ = colour;
    invalidateAll();
}

void GuiInputFieldContent::clearPlaceholder()
{
    placeholder_.clear();
    invalidateAll();
}

void GuiInputFieldContent::setMasked(bool masked)
{
    masked_ = masked;
    invalidateAll();
}

void GuiInputFieldContent::setColumns(int32_t columns)
{
    columns_ = columns;
}

void GuiInputFieldContent::setWidthText(const std::string& text)
{
    widthText_ = text;
    // Leaves half a line height of room on either side. The field grows to this width at once but
    // is not made narrower here.
    minWidth_ = textWidth(text) + 2 * textDrawer_->getHalfLineHeight();
    if (getWidth() < minWidth_) {
        setBounds(getX(), getY(), minWidth_, getHeight());
    }
}

int32_t GuiInputFieldContent::getPreferredWidth()
{
    // A column is as wide as a "w": 20 columns of 9 make 180. A negative minWidth_ takes no part.
    int32_t width = textWidth("w") * columns_;
    if (minWidth_ >= 0) {
        width = std::max(width, minWidth_);
    }
    if (!placeholder_.empty()) {
        // Text at rest starts at x = 1, so the 2 leaves one pixel free at each end.
        width = std::max(width, textWidth(placeholder_) + 2);
    }
    return width;
}

int32_t GuiInputFieldContent::getBoxHeight()
{
    return textDrawer_->getBoxHeight();
}

int32_t GuiInputFieldContent::length() const
{
    return codePointCount(text_.view());
}

std::string GuiInputFieldContent::shownText() const
{
    if (!masked_) {
        return std::string(text_.view());
    }
    std::string shown;
    const int32_t n = length();
    // Each mask character takes three bytes, and there is one for every character of the text, so
    // caret positions mean the same in both forms.
    shown.reserve(static_cast<size_t>(n) * 3);
    for (int32_t i = 0; i < n; ++i) {
        shown += MaskCharacter;
    }
    return shown;
}

int32_t GuiInputFieldContent::textWidth(const std::string& text)
{
    if (text.empty()) {
        return 0;
    }
    // This replaces the drawer's text, so whoever draws must set the text again after measuring.
    textDrawer_->setText(text);
    return textDrawer_->getTextWidth();
}

int32_t GuiInputFieldContent::shownWidth(int32_t count)
{
    const std::string shown = shownText();
    // The width of the first count characters as shown, which is the caret's distance from the
    // start of the text at that position.
    return textWidth(shown.substr(0, byteOffset(shown, count)));
}

int32_t GuiInputFieldContent::utf16Position(int32_t count) const
{
    // The mask character takes a single UTF-16 unit, so the count holds as it is.
    if (masked_) {
        return count;
    }
    const std::string_view text = text_.view();
    int32_t units = 0;
    size_t offset = 0;
    for (int32_t i = 0; i < count && offset < text.size(); ++i) {
        // Characters above FFFF hex take two units: a letter followed by an emoji such as U+1F600
        // is two characters but three units.
        units += decodeAt(text, offset) > 0xFFFF ? 2 : 1;
    }
    return units;
}

std::vector<bool> GuiInputFieldContent::spaces() const
{
    // One flag per character: entry i belongs to the character between caret positions i and i +
    // 1.
    std::vector<bool> result;
    const std::string_view text = text_.view();
    for (size_t offset = 0; offset < text.size();) {
        // The shown text of a secret has no spaces.
        result.push_back(decodeAt(text, offset) == U' ' && !masked_);
    }
    return result;
}

int32_t GuiInputFieldContent::wordStartBefore(int32_t position) const
{
    const std::vector<bool> space = spaces();
    int32_t i = position;
    // Skips the spaces before the position, then the word before them: in "one two" the result
    // from 7 is 4, and from 4 it is 0. Masked text has no spaces here and so goes straight to 0,
    // which keeps the word limits of a secret from showing.
    while (i > 0 && space[static_cast<size_t>(i - 1)]) {
        --i;
    }
    while (i > 0 && !space[static_cast<size_t>(i - 1)]) {
        --i;
    }
    return i;
}

int32_t GuiInputFieldContent::wordEndAfter(int32_t position) const
{
    const std::vector<bool> space = spaces();
    const auto n = static_cast<int32_t>(space.size());
    int32_t i = position;
    // The mirror image: from 3 in "one two" it passes the space and then the word, and ends at 7.
    while (i < n && space[static_cast<size_t>(i)]) {
        ++i;
    }
    while (i < n && !space[static_cast<size_t>(i)]) {
        ++i;
    }
    return i;
}

std::string GuiInputFieldContent::charactersBetween(int32_t from, int32_t to) const
{
    const std::string_view text = text_.view();
    const size_t start = byteOffset(text, from);
    return std::string(text.substr(start, byteOffset(text, to) - start));
}

void GuiInputFieldContent::insertAtCaret(const std::string& text)
{
    text_.insert(byteOffset(text_.view(), caret_), text);
    // The caret ends up behind the new text and moves by characters, not bytes.
    caret_ += codePointCount(text);
}

void GuiInputFieldContent::deleteCharacters(int32_t from, int32_t to)
{
    const std::string_view text = text_.view();
    // Both offsets are worked out before the erase changes the text that the view looks at.
    const size_t start = byteOffset(text, from);
    text_.erase(start, byteOffset(text, to) - start);
}

void GuiInputFieldContent::deleteSelection()
{
    const int32_t lo = std::min(anchor_, selectionEnd_);
    const int32_t hi = std::max(anchor_, selectionEnd_);
    deleteCharacters(lo, hi);
    // With characters 2 to 5 selected, a caret at 5 goes to 2 and one at 8 goes to 5; a caret at 2
    // or before stays.
    if (caret_ >= hi) {
        caret_ -= hi - lo;
    } else if (caret_ > lo) {
        // After a double or triple click the caret stays where the mouse was.
        caret_ = lo;
    }
    selectionOn_ = false;
    invalidateAll();
}

void GuiInputFieldContent::extendSelection(int32_t caret)
{
    // The anchor is set when a selection begins and kept while it grows: from caret 4, two steps
    // right with Shift give anchor 4 and end 6.
    if (!selectionOn_) {
        anchor_ = caret_;
    }
    caret_ = caret;
    selectionEnd_ = caret_;
    selectionOn_ = true;
    invalidateAll();
}

void GuiInputFieldContent::moveCaret(int32_t caret)
{
    selectionOn_ = false;
    caret_ = caret;
    invalidateAll();
}

void GuiInputFieldContent::type(const std::string& text)
{
    if (selectionOn_) {
        deleteSelection();
    }
    if (text.empty()) {
        return;
    }
    size_t offset = 0;
    // The first character decides for the whole text, unlike paste, which filters each character.
    if (isPrivateUse(decodeAt(text, offset))) {
        return;
    }
    insertAtCaret(text);
    invalidateAll();
}

void GuiInputFieldContent::paste(const std::string& text)
{
    const std::string kept = withoutPrivateUse(text);
    // Tested before the selection is deleted, so a paste that has nothing to insert leaves the
    // selection in place.
    if (kept.empty()) {
        return;
    }
    if (selectionOn_) {
        deleteSelection();
    }
    insertAtCaret(kept);
    invalidateAll();
}

void GuiInputFieldContent::copySelection(bool cut)
{
    if (!selectionOn_) {
        return;
    }
    const int32_t lo = std::min(anchor_, selectionEnd_);
    const int32_t hi = std::max(anchor_, selectionEnd_);
    // An empty selection leaves the clipboard as it is.
    const SecurityApi::HeapObjectPtr<GuiCoreData>& core = getCoreData();
    // Masked text is not put on the clipboard, while a cut still deletes the selection below.
    if (!masked_ && lo < hi && core && core->getClipboard()) {
        core->getClipboard()->setText(charactersBetween(lo, hi));
    }
    if (cut) {
        deleteSelection();
    }
}

void GuiInputFieldContent::pasteSelection()
{
    const SecurityApi::HeapObjectPtr<GuiCoreData>& core = getCoreData();
    if (core && core->getClipboard()) {
        paste(core->getClipboard()->getSelectionText());
    }
}

bool GuiInputFieldContent::handleKey(const GuiKeyEvent& event)
{
    // Without the focus a key must change nothing here and is reported as unused.
    if (!isFocused()) {
        return false;
    }
    const int32_t n = length();
    bool used = true;
    switch (event.code) {
    case GuiKeyCode::Left:
        moveCaret(caret_ > 0 ? caret_ - 1 : 0);
        break;
    case GuiKeyCode::ShiftLeft:
        extendSelection(caret_ > 0 ? caret_ - 1 : 0);
        break;
    case GuiKeyCode::Right:
        moveCaret(caret_ < n ? caret_ + 1 : n);
        break;
    case GuiKeyCode::ShiftRight:
        extendSelection(caret_ < n ? caret_ + 1 : n);
        break;
    case GuiKeyCode::CtrlLeft:
        moveCaret(caret_ > 0 ? wordStartBefore(caret_) : caret_);
        break;
    case GuiKeyCode::CtrlShiftLeft:
        extendSelection(caret_ > 0 ? wordStartBefore(caret_) : caret_);
        break;
    case GuiKeyCode::CtrlRight:
        moveCaret(caret_ < n ? wordEndAfter(caret_) : caret_);
        break;
    case GuiKeyCode::CtrlShiftRight:
        extendSelection(caret_ < n ? wordEndAfter(caret_) : caret_);
        break;
    case GuiKeyCode::Home:
        moveCaret(0);
        break;
    case GuiKeyCode::ShiftHome:
        extendSelection(0);
        break;
    case GuiKeyCode::End:
        moveCaret(n);
        break;
    case GuiKeyCode::ShiftEnd:
        extendSelection(n);
        break;
    case GuiKeyCode::Backspace:
        // A selection is removed as a whole in place of the character before the caret. At the
        // start of the text nothing happens, yet the key still counts as used.
        if (selectionOn_) {
            deleteSelection();
        } else if (caret_ >= 1) {
            deleteCharacters(caret_ - 1, caret_);
            --caret_;
            invalidateAll();
        }
        break;
    case GuiKeyCode::Delete:
        if (selectionOn_) {
            deleteSelection();
        } else if (caret_ < n) {
            // The caret stays, since the characters behind it move up to it.
            deleteCharacters(caret_, caret_ + 1);
            invalidateAll();
        }
        break;
    case GuiKeyCode::Cut:
        copySelection(true);
        break;
    case GuiKeyCode::Copy:
        copySelection(false);
        break;
    case GuiKeyCode::Paste: {
        const SecurityApi::HeapObjectPtr<GuiCoreData>& core = getCoreData();
        if (core && core->getClipboard()) {
            paste(core->getClipboard()->getText());
        }
        break;
    }
    case GuiKeyCode::Text:
        type(event.text);
        break;
    default:
        // Up, Down, Escape, Enter and the Tab keys belong to the dialog.
        used = false;
        break;
    }
    // An edit can move the caret out of view. Restarting the blink shows it at once, so it doesn't
    // vanish while the user types.
    ensureCaretVisible();
    resetCaret();
    return used;
}

int32_t GuiInputFieldContent::charIndexAt(int32_t x)
{
    const int32_t n = length();
    int32_t found = 0;
    for (int32_t i = 0; i <= n; ++i) {
        // Finds the last position whose left edge is not beyond x. With scrollX_ at 1 and
        // characters 10 wide the edges are 1, 11 and 21, so x = 15 gives 1. Left of the text the
        // result is 0 and past its end it is n.
        if (x >= scrollX_ + shownWidth(i)) {
            found = i;
        } else {
            break;
        }
    }
    return found;
}

void GuiInputFieldContent::mousePressed(int32_t x, int32_t y, int32_t clickCount)
{
    GuiElement::mousePressed(x, y, clickCount);
    mouseHeld_ = true;
    dragX_ = x;
    if (!containsPoint(x, y)) {
        return;
    }
    const int32_t c = charIndexAt(x);
    const int32_t n = length();
    caret_ = c;
    if (clickCount == 1) {
        selectionOn_ = false;
        anchor_ = c;
    } else if (clickCount == 2) {
        // The shift by one makes the clicked character count. In "one two" a click on the t has c
        // = 4: searching back from 5 finds 4, where searching from 4 would run back to 0. The end
        // is 7. A click on the space, c = 3, selects the word before it, 0 to 3.
        anchor_ = c < n ? wordStartBefore(c + 1) : c;
        selectionEnd_ = wordEndAfter(c > 0 ? c - 1 : 0);
        // Equal ends, as after a click behind the last character, mean that nothing is selected.
        selectionOn_ = anchor_ != selectionEnd_;
    } else if (clickCount == 3) {
        anchor_ = 0;
        selectionEnd_ = n;
        selectionOn_ = true;
    }
    invalidateAll();
    resetCaret();
}

void GuiInputFieldContent::mouseMoved(int32_t x, int32_t y)
{
    GuiElement::mouseMoved(x, y);
    dragX_ = x;
    if (!mouseHeld_) {
        return;
    }
    // Beyond the field, a drag scrolls by half a line height per call, so text that was out of
    // view can be selected too.
    if (mouseOutside_) {
        const int32_t half = textDrawer_->getHalfLineHeight();
        if (x < half) {
            scrollX_ += half;
        } else if (x > getWidth() - half) {
            scrollX_ -= half;
        }
        clampScroll();
    }
    // The anchor stays where the press put it; only the moving end follows the mouse, and dragging
    // back onto the anchor clears the selection.
    caret_ = charIndexAt(x);
    selectionEnd_ = caret_;
    selectionOn_ = anchor_ != selectionEnd_;
    invalidateAll();
    resetCaret();
    if (!dragTimer_) {
        const SecurityApi::HeapObjectPtr<GuiCoreData>& core = getCoreData();
        dragTimer_ = core ? core->getTimerFactory()->createTimer()
                          : SecurityApi::makeHeapObject<Timer>(nullptr, nullptr, nullptr);
    }
    // The timer's own tick arrives here through dragTick, so a running timer is left alone and
    // keeps its rhythm.
    if (!dragTimer_->isRunning()) {
        dragTimer_->startRepeating(
            DragMilliseconds, DragMilliseconds,
            SecurityApi::makeCallback<GuiInputFieldContent, SecurityApi::NullType>(
                this, &GuiInputFieldContent::dragTick));
    }
}

void GuiInputFieldContent::dragTick()
{
    // Replays the last known x, so the scrolling goes on while the mouse is held still outside the
    // field.
    mouseMoved(dragX_, 0);
}

void GuiInputFieldContent::mouseReleased(int32_t x, int32_t y, int32_t clickCount)
{
    GuiElement::mouseReleased(x, y, clickCount);
    mouseHeld_ = false;
    if (dragTimer_) {
        dragTimer_->stop();
    }
    ensureCaretVisible();
    resetCaret();
}

void GuiInputFieldContent::mouseEntered(int32_t x, int32_t y)
{
    GuiElement::mouseEntered(x, y);
    mouseOutside_ = false;
}

void GuiInputFieldContent::mouseExited(int32_t x, int32_t y)
{
    GuiElement::mouseExited(x, y);
    mouseOutside_ = true;
}

void GuiInputFieldContent::ensureCaretVisible()
{
    const int32_t half = textDrawer_->getHalfLineHeight();
    const auto m = static_cast<int32_t>(std::lround(half * 1.5));
    // With a half line height of 8 the margin m is 12 and the jump 36. In a field 300 wide, a
    // caret at 310 moves the text by 10 + 36 and ends at 264, so the next few characters need no
    // scrolling. The limit of a third of the width keeps the jump small in narrow fields.
    const int32_t jump = std::min(3 * m, getWidth() / 3);
    const int32_t cx = scrollX_ + shownWidth(caret_);
    if (cx < m) {
        scrollX_ += std::max(0, -cx) + jump;
    } else if (cx > getWidth() - m) {
        scrollX_ -= std::max(0, cx - getWidth()) + jump;
    }
    clampScroll();
}

void GuiInputFieldContent::clampScroll()
{
    const int32_t textWidthNow = textWidth(shownText());
    // Text 400 wide in a field of 300 that was scrolled to -150 comes back to -108, which leaves 8
    // for the caret behind its end.
    if (scrollX_ < getWidth() - textWidthNow) {
        scrollX_ = getWidth() - textWidthNow - textDrawer_->getHalfLineHeight();
    }
    // Has to come second: for text 50 wide in that field the step above gives 242, and this one
    // brings it back to the resting position.
    if (scrollX_ > 0) {
        scrollX_ = 1;
    }
}

void GuiInputFieldContent::resetCaret()
{
    // blinkCaret flips the flag, so starting from false makes the caret visible straight away.
    caretVisible_ = false;
    blinkCaret();
}

void GuiInputFieldContent::blinkCaret()
{
    blinkTimer_->stop();
    // Returning here leaves the timer stopped, and the blinking ends by itself. The next
    // resetCaret, for example from paint, takes it up again once these conditions no longer hold.
    if (isDisabled() || isHidden() || !isFocused()) {
        return;
    }
    caretVisible_ = !caretVisible_;
    invalidateAll();
    // Each run schedules the next one, so the caret changes every half second.
    blinkTimer_->start(BlinkMilliseconds,
                       SecurityApi::makeCallback<GuiInputFieldContent, SecurityApi::NullType>(
                           this, &GuiInputFieldContent::blinkCaret));
}

void GuiInputFieldContent::setFocused(bool focused)
{
    GuiElement::setFocused(focused);
    // The base call has to come first, because blinkCaret reads the focused flag. When the focus
    // is lost, the next tick ends the blinking.
    if (focused) {
        resetCaret();
    }
    invalidateAll();
}

void GuiInputFieldContent::setZoomFactor(double zoomFactor)
{
    GuiElement::setZoomFactor(zoomFactor);
    textDrawer_->setFontSize(static_cast<int32_t>(std::lround(fontSize_ * zoomFactor)));
    // Measures the minimum width again and must therefore follow the change of font size.
    setWidthText(widthText_);
}

void GuiInputFieldContent::paint(GuiDrawer& drawer)
{
    if (!blinkTimer_->isRunning()) {
        resetCaret();
    }
    // A caret at the start means the text is shown from its start, whatever scroll position was
    // left over.
    if (caret_ == 0) {
        scrollX_ = 1;
    }
    // Worked out before the drawer gets the text to paint, since measuring would replace that
    // text.
    const int32_t cx = scrollX_ + shownWidth(caret_);
    const std::string shown = shownText();
    // The placeholder appears only when there is no text and a placeholder is set.
    if (!shown.empty() || placeholder_.empty()) {
        textDrawer_->setText(shown);
        if (selectionOn_) {
            // The selection may run backwards from the anchor, so its ends are put in order first.
            textDrawer_->setSelection(utf16Position(std::min(anchor_, selectionEnd_)),
                                      utf16Position(std::max(anchor_, selectionEnd_)));
        }
        textDrawer_->drawText(scrollX_, textDrawer_->getTextMargin(), drawer,
                              GuiColourId::FieldText);
    } else {
        textDrawer_->setText(placeholder_);
        textDrawer_->drawText(scrollX_, textDrawer_->getTextMargin(), drawer, placeholderColour_);
    }
    // The focus is tested here too, because the flag can still be set from the last blink when the
    // focus has just gone.
    if (caretVisible_ && isFocused()) {
        drawer.drawLine(cx, 2, cx, getHeight() - 2, GuiColourId::FieldText);
    }
}

} // namespace ZeroradaRudazazUdozar
