#pragma once

#include "Dialog/Optional.h"
#include "GuiColour.h"
#include "GuiElement.h"
#include "GuiTextDrawer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// A UTF-8 text broken into lines that fit the element's width, drawn from
// a vertical scroll offset. Lines are broken again lazily after any change
// of text, font or bounds.
class GuiMultiLineText : public GuiElement {
public:
    explicit GuiMultiLineText(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    ~GuiMultiLineText() override;

    // Made with the parent's core data and added to it.
    static SecurityApi::HeapObjectPtr<GuiMultiLineText> create(const GuiElementRef& parent);

    void setText(const std::string& text);
    const std::string& getText() const noexcept { return text_; }
    // 0 the dialog font, 1 the fixed-pitch font, at the dialog's size.
    void setFontKind(int32_t kind);
    void setTextColour(GuiColour colour);
    void clearTextColour();
    void setScrollOffset(int32_t offset);
    int32_t getScrollOffset() const noexcept { return scrollOffset_; }

    // Lines broken first when they are out of date.
    const std::vector<std::string>& getLines();
    int32_t getTotalHeight();
    int32_t getLineHeight();
    GuiTextDrawer& getTextDrawer() noexcept { return *textDrawer_; }

    // Breaks at the last space or tab that still fits, else inside a word
    // at a character boundary; LF and CR LF end lines, a lone CR does not.
    // The separator at a break is dropped. Widths are added up piecewise,
    // as the window system's text widths are sums of advances, so a
    // paragraph of any length is measured about once.
    void breakLines();

    void paint(GuiDrawer& drawer) override;
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setZoomFactor(double zoomFactor) override;

private:
    int32_t scaledFontSize() const;

    SecurityApi::HeapObjectPtr<GuiTextDrawer> textDrawer_;
    std::string text_;
    std::vector<std::string> lines_;
    bool linesDirty_ = true;
    int32_t totalHeight_ = 0;
    int32_t scrollOffset_ = 0;
    Optional<GuiColour> textColour_;
};

} // namespace ZeroradaRudazazUdozar
