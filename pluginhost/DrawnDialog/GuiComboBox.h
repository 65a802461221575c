#pragma once

#include "Common/Objects/HeapArray.h"
#include "Dialog/GuiString.h"
#include "GuiArrowButton.h"
#include "GuiElement.h"
#include "GuiElementList.h"
#include "GuiLabel.h"
#include "GuiTextDrawer.h"

#include <cstdint>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The choice of one text of a page. Closed it shows the selected text and
// an arrow; a press opens it upwards into its drop area, keeping its
// bottom edge, with every entry in a list, and it holds its parent's mouse
// capture until it closes. A release on an entry selects it and closes, a
// press outside the list closes without a change; the wheel steps through
// the entries of the closed box.
class GuiComboBox : public GuiElement {
public:
    using Entries = SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<GuiString>>;

    explicit GuiComboBox(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    ~GuiComboBox() override;

    // Made with the parent's core data and added to it.
    static SecurityApi::HeapObjectPtr<GuiComboBox> create(const GuiElementRef& parent);

    // Selects the first entry.
    void setEntries(const Entries& entries);
    // Indices outside the entries are ignored.
    void select(int32_t index);
    int32_t getSelectedIndex() const noexcept { return selectedIndex_; }
    int32_t getHighlightedIndex() const noexcept { return highlightedIndex_; }
    // In the parent's coordinates, ending at the closed box's bottom edge;
    // an open box opens again in the new area.
    void setDropArea(int32_t x, int32_t y, int32_t width, int32_t height);
    bool isOpen() const noexcept { return isOpen_; }
    // The widest entry and a square arrow.
    int32_t getPreferredWidth();
    // A line and a text margin above and below it.
    int32_t getPreferredHeight();

    GuiLabel& getLabel() noexcept { return *label_; }
    GuiArrowButton& getArrow() noexcept { return *arrow_; }
    GuiElementList& getList() noexcept { return *list_; }

    void paint(GuiDrawer& drawer) override;
    void mousePressed(int32_t x, int32_t y, int32_t clickCount) override;
    void mouseReleased(int32_t x, int32_t y, int32_t clickCount) override;
    void mouseEntered(int32_t x, int32_t y) override;
    void mouseExited(int32_t x, int32_t y) override;
    void mouseMoved(int32_t x, int32_t y) override;
    bool acceptsWheel(int32_t x, int32_t y) override;
    void mouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void setZoomFactor(double zoomFactor) override;
    // The bounds of the closed box; an open box takes them when it closes.
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setHidden(bool hidden) override;

private:
    struct Area {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    void open();
    void close();
    void highlight(int32_t index);
    void hoverUpdate(int32_t x, int32_t y);
    bool inList(int32_t x, int32_t y) const;
    int32_t entryCount() const;

    bool isOpen_ = false;
    Area closedBounds_;
    Area dropArea_;
    SecurityApi::HeapObjectPtr<GuiTextDrawer> textDrawer_;
    int32_t fontSize_ = 16;
    SecurityApi::HeapObjectPtr<GuiLabel> label_;
    SecurityApi::HeapObjectPtr<GuiArrowButton> arrow_;
    SecurityApi::HeapObjectPtr<GuiElementList> list_;
    Entries entryTexts_;
    std::vector<SecurityApi::HeapObjectPtr<GuiLabel>> entryLabels_;
    int32_t selectedIndex_ = 0;
    int32_t highlightedIndex_ = -1;
};

} // namespace ZeroradaRudazazUdozar
