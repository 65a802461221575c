#pragma once

#include "Dialog/Optional.h"
#include "GuiColour.h"
#include "GuiElement.h"
#include "GuiTextDrawer.h"
#include "SecretText.h"
#include "Timer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The text of the input field and everything done with it: a blinking
// caret, a selection made with keys and the mouse, the editing keys, cut,
// copy and paste, a placeholder while the text is empty, horizontal
// scrolling of a long text and a masked form for secrets, in which every
// character shows as "●", word moves and word selection take the whole
// text and nothing is copied out.
//
// Positions count characters (code points) of the UTF-8 text. The text is
// held in memory that is wiped whenever it is replaced or given up, and it
// stays readable after the field is hidden: a mode reads a PIN after the
// status page that follows its page. Nothing of the text is ever traced.
class GuiInputFieldContent : public GuiElement {
public:
    explicit GuiInputFieldContent(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    ~GuiInputFieldContent() override;

    // Caret at 0, no selection.
    void setText(const std::string& text);
    // As entered, never masked.
    std::string getText() const;
    // Without a colour the placeholder shows in the text colour.
    void setPlaceholder(const std::string& text, const Optional<GuiColour>& colour);
    void clearPlaceholder();
    void setMasked(bool masked);
    bool isMasked() const noexcept { return masked_; }
    // The width in characters of "w", for the preferred width.
    void setColumns(int32_t columns);
    // The content is at least as wide as this text and half a line on
    // either side.
    void setWidthText(const std::string& text);

    int32_t getPreferredWidth();
    int32_t getBoxHeight();
    GuiTextDrawer& getTextDrawer() noexcept { return *textDrawer_; }

    void paint(GuiDrawer& drawer) override;
    void mousePressed(int32_t x, int32_t y, int32_t clickCount) override;
    void mouseReleased(int32_t x, int32_t y, int32_t clickCount) override;
    void mouseEntered(int32_t x, int32_t y) override;
    void mouseExited(int32_t x, int32_t y) override;
    void mouseMoved(int32_t x, int32_t y) override;
    void setZoomFactor(double zoomFactor) override;
    void setFocused(bool focused) override;
    bool handleKey(const GuiKeyEvent& event) override;
    // Pastes the platform's selection buffer.
    virtual void pasteSelection();
    // The character position at which x (content coordinates) falls.
    virtual int32_t charIndexAt(int32_t x);

    // For the tests and the dialog.
    int32_t getCaret() const noexcept { return caret_; }
    bool isSelectionOn() const noexcept { return selectionOn_; }
    int32_t getAnchor() const noexcept { return anchor_; }
    int32_t getSelectionEnd() const noexcept { return selectionEnd_; }
    int32_t getScrollX() const noexcept { return scrollX_; }
    bool isCaretVisible() const noexcept { return caretVisible_; }
    const SecurityApi::HeapObjectPtr<Timer>& getBlinkTimer() const noexcept { return blinkTimer_; }

private:
    int32_t length() const;
    std::string shownText() const;
    // Of the first `count` shown characters.
    int32_t shownWidth(int32_t count);
    int32_t textWidth(const std::string& text);
    // UTF-16 units of the first `count` shown characters.
    int32_t utf16Position(int32_t count) const;
    std::vector<bool> spaces() const;
    int32_t wordStartBefore(int32_t position) const;
    int32_t wordEndAfter(int32_t position) const;
    std::string charactersBetween(int32_t from, int32_t to) const;
    void insertAtCaret(const std::string& text);
    void deleteCharacters(int32_t from, int32_t to);
    void deleteSelection();
    void extendSelection(int32_t caret);
    void moveCaret(int32_t caret);
    void type(const std::string& text);
    void paste(const std::string& text);
    void copySelection(bool cut);
    void ensureCaretVisible();
    void clampScroll();
    void resetCaret();
    void blinkCaret();
    void dragTick();

    SecurityApi::HeapObjectPtr<GuiTextDrawer> textDrawer_;
    int32_t fontSize_ = 16;
    bool masked_ = false;
    SecretText text_;
    std::string placeholder_;
    Optional<GuiColour> placeholderColour_;
    int32_t caret_ = 0;
    bool selectionOn_ = false;
    int32_t anchor_ = 0;
    int32_t selectionEnd_ = 0;
    int32_t scrollX_ = 1;
    int32_t columns_ = 0;
    std::string widthText_;
    int32_t minWidth_ = -1;
    bool mouseHeld_ = false;
    int32_t dragX_ = 0;
    bool mouseOutside_ = false;
    bool caretVisible_ = false;
    SecurityApi::HeapObjectPtr<Timer> blinkTimer_;
    SecurityApi::HeapObjectPtr<Timer> dragTimer_;
};

} // namespace ZeroradaRudazazUdozar
