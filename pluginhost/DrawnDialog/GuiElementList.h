#pragma once

#include "GuiElementListContent.h"
#include "GuiLayoutableElement.h"
#include "GuiScrollBar.h"
#include "GuiTextDrawer.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// A column of elements that scrolls both ways, with each scroll bar shown
// only when the content needs it; a bar's thickness follows the list's
// font.
class GuiElementList : public GuiLayoutableElement {
public:
    explicit GuiElementList(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    ~GuiElementList() override;

    // Made with the parent's core data and added to it.
    static SecurityApi::HeapObjectPtr<GuiElementList> create(const GuiElementRef& parent);

    void addElement(const SecurityApi::HeapObjectPtr<GuiLayoutableElement>& element);
    void clear();
    // The widest entry, and a bar's thickness more when a height of h needs
    // a vertical bar.
    virtual int32_t preferredWidthForHeight(int32_t height);
    virtual int32_t preferredHeightForWidth(int32_t width);
    // The entry at the point of the list's coordinates, or -1.
    int32_t entryAt(int32_t x, int32_t y) const;
    int32_t getBarThickness();

    GuiElementListContent& getContent() noexcept { return *content_; }
    GuiScrollBar& getVerticalBar() noexcept { return *verticalBar_; }
    GuiScrollBar& getHorizontalBar() noexcept { return *horizontalBar_; }

    int32_t getPreferredWidth() override;
    int32_t getPreferredHeight() override;
    void paint(GuiDrawer& drawer) override;
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool acceptsWheel(int32_t x, int32_t y) override;
    void mouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void setZoomFactor(double zoomFactor) override;

private:
    class VerticalScrollBarListener;
    class HorizontalScrollBarListener;

    int32_t clampX(int32_t value) const;
    int32_t clampY(int32_t value) const;
    void scrollVerticallyTo(int32_t value);
    void scrollHorizontallyTo(int32_t value);
    void stepVertically(int32_t sign, int32_t step);
    void stepHorizontally(int32_t sign);

    SecurityApi::HeapObjectPtr<GuiTextDrawer> textDrawer_;
    int32_t fontSize_ = 16;
    SecurityApi::HeapObjectPtr<GuiElementListContent> content_;
    SecurityApi::HeapObjectPtr<GuiScrollBar> verticalBar_;
    SecurityApi::HeapObjectPtr<GuiScrollBar> horizontalBar_;
    // New or removed entries lay the list out again even at the same
    // bounds.
    bool layoutValid_ = false;
};

} // namespace ZeroradaRudazazUdozar
