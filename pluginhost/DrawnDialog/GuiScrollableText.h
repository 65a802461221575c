#pragma once

#include "GuiElement.h"
#include "GuiMultiLineText.h"
#include "GuiScrollBar.h"
#include "GuiTextDrawer.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A message text broken into lines, with a vertical scroll bar shown only
// when the lines are taller than the area; scrolled by the bar, its arrows
// and the wheel. A new text, font or size returns it to the top.
class GuiScrollableText : public GuiElement {
public:
    explicit GuiScrollableText(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    ~GuiScrollableText() override;

    // Made with the parent's core data and added to it.
    static SecurityApi::HeapObjectPtr<GuiScrollableText> create(const GuiElementRef& parent);

    void setText(const std::string& text);
    const std::string& getText() const noexcept { return textView_->getText(); }
    void setFontKind(int32_t kind);
    // Its height while the bar is shown, else the height of its lines.
    int32_t getContentHeight();
    GuiMultiLineText& getTextView() noexcept { return *textView_; }
    GuiScrollBar& getScrollBar() noexcept { return *scrollBar_; }

    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool acceptsWheel(int32_t x, int32_t y) override;
    void mouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void setZoomFactor(double zoomFactor) override;

private:
    class ScrollBarListener;

    int32_t scaledFontSize() const;
    void relayout();
    int32_t clampText(int32_t offset);
    void scrollBy(int32_t step);
    void sliderMoved(double value);

    SecurityApi::HeapObjectPtr<GuiTextDrawer> textDrawer_;
    int32_t fontKind_ = 0;
    SecurityApi::HeapObjectPtr<GuiMultiLineText> textView_;
    SecurityApi::HeapObjectPtr<GuiScrollBar> scrollBar_;
};

} // namespace ZeroradaRudazazUdozar
