#pragma once

#include "GuiLayoutableElement.h"

#include <cstdint>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The moving column inside a GuiElementList: its entries one below the
// other, each at least as wide as the widest and as the visible width,
// shifted by the scroll offsets.
class GuiElementListContent : public GuiLayoutableElement {
public:
    using GuiLayoutableElement::GuiLayoutableElement;
    ~GuiElementListContent() override;

    void addEntry(const SecurityApi::HeapObjectPtr<GuiLayoutableElement>& entry);
    void clear();
    // Moves the entries to the offsets.
    void scrollTo(int32_t scrollX, int32_t scrollY);

    const std::vector<SecurityApi::HeapObjectPtr<GuiLayoutableElement>>& getEntries() const noexcept
    {
        return entries_;
    }
    int32_t getScrollX() const noexcept { return scrollX_; }
    int32_t getScrollY() const noexcept { return scrollY_; }
    int32_t getMaxEntryWidth() const noexcept { return maxEntryWidth_; }
    int32_t getTotalEntryHeight() const noexcept { return totalEntryHeight_; }
    // 0 while there is no entry.
    int32_t getMinEntryHeight() const noexcept { return minEntryHeight_; }

    int32_t getPreferredWidth() override;
    int32_t getPreferredHeight() override;
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setZoomFactor(double zoomFactor) override;

private:
    void layoutEntry(size_t index);
    void relayoutAll();
    void positionEntries();

    std::vector<SecurityApi::HeapObjectPtr<GuiLayoutableElement>> entries_;
    int32_t scrollX_ = 0;
    int32_t scrollY_ = 0;
    int32_t maxEntryWidth_ = 0;
    int32_t totalEntryHeight_ = 0;
    int32_t minEntryHeight_ = 0;
};

} // namespace ZeroradaRudazazUdozar
