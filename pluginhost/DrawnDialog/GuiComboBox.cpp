/*
 * Runs a drop-down choice as one element with two layouts of the same three children: label, arrow
 * and list. The closed bounds and the drop area are stored separately, and open and close compute
 * the layout from them. Mouse events go through the open state first, then hoverUpdate moves the
 * highlight to the entry under the mouse. The selection changes only through select or setEntries,
 * so highlighting alone never changes it. Entry texts, entry labels and list elements share one
 * index and have to be rebuilt together.
 */
#include "GuiComboBox.h"

#include "GuiColourMap.h"
#include "GuiDrawer.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr int32_t DefaultFontSize = 16;
constexpr int32_t Margin = 2;
constexpr int32_t LabelIndent = 2;

std::string textOf(const GuiString& text)
{
    return text.getText().value_or(std::string());
}

} // namespace

GuiComboBox::GuiComboBox(HeapObjectPtr<GuiCoreData> coreData) : GuiElement(coreData)
{
    fontSize_ = coreData ? coreData->getFontSize() : DefaultFontSize;
    HeapObjectPtr<GuiTextDrawerImpl> impl =
        coreData ? coreData->createTextDrawerImpl()
                 : SecurityApi::makeHeapObject<GuiTextDrawerImplFactory>(nullptr)->create();
    textDrawer_ = SecurityApi::makeHeapObject<GuiTextDrawer>(coreData, std::move(impl));
    label_ = SecurityApi::makeHeapObject<GuiLabel>(coreData);
    arrow_ = SecurityApi::makeHeapObject<GuiArrowButton>(coreData);
    list_ = SecurityApi::makeHeapObject<GuiElementList>(coreData);
    addChild(label_);
    addChild(arrow_);
    addChild(list_);
    label_->setIndent(LabelIndent);
    label_->setTextColour(GuiColourId::FieldText);
    arrow_->setDirection(GuiArrowButton::UpAndDown);
    // Hidden to match isOpen_, which starts false; open and close change the two together.
    list_->setHidden(true);
    setMargins(Margin, Margin, Margin, Margin);
}

GuiComboBox::~GuiComboBox() = default;

// When the parent no longer exists, the box is made without core data and belongs to no element.
HeapObjectPtr<GuiComboBox> GuiComboBox::create(const GuiElementRef& parent)
{
    const HeapObjectPtr<GuiElement> holder = parent.lock();
    auto box = SecurityApi::makeHeapObject<GuiComboBox>(holder ? holder->getCoreData() : nullptr);
    if (holder) {
        holder->addChild(box);
    }
    return box;
}

// A null array counts as no entries, which lets the callers index entryTexts_ after a range check
// alone.
int32_t GuiComboBox::entryCount() const
{
    return entryTexts_ ? static_cast<int32_t>(entryTexts_->getCount()) : 0;
}

void GuiComboBox::setEntries(const Entries& entries)
{
    // Closing first gives the mouse capture back and restores the closed layout before the old
    // entries go.
    if (isOpen_) {
        close();
    }
    entryTexts_ = entries;
    selectedIndex_ = 0;
    label_->setText(entryCount() > 0 ? textOf((*entryTexts_)[0]) : std::string());
    list_->clear();
    entryLabels_.clear();
    // The highlighted label was just dropped, so the old index must not be used to reset its
    // colours.
    highlightedIndex_ = -1;
    for (int32_t i = 0; i < entryCount(); ++i) {
        auto entry = SecurityApi::makeHeapObject<GuiLabel>(getCoreData());
        entry->setIndent(LabelIndent);
        entry->setTextColour(GuiColourId::FieldText);
        entry->setText(textOf((*entryTexts_)[static_cast<uint32_t>(i)]));
        list_->addElement(entry);
        entryLabels_.push_back(entry);
    }
    list_->setHidden(true);
    label_->setHidden(false);
    arrow_->setHidden(false);
}

// The range check also covers missing entries: with a count of 0 every index is refused before
// entryTexts_ is read.
void GuiComboBox::select(int32_t index)
{
    if (index == selectedIndex_ || index < 0 || index >= entryCount()) {
        return;
    }
    selectedIndex_ = index;
    label_->setText(textOf((*entryTexts_)[static_cast<uint32_t>(index)]));
}

void GuiComboBox::setDropArea(int32_t x, int32_t y, int32_t width, int32_t height)
{
    dropArea_ = Area{x, y, width, height};
    if (isOpen_) {
        open();
    }
}

// The arrow is as wide as the closed row is high, so the box height of a line stands in for its
// width.
int32_t GuiComboBox::getPreferredWidth()
{
    return list_->getPreferredWidth() + textDrawer_->getBoxHeight() + 2;
}

int32_t GuiComboBox::getPreferredHeight()
{
    return textDrawer_->getBoxHeight();
}

void GuiComboBox::setBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Remembered even while open, because close and open both compute from it. A closed box is
    // laid out at once by calling close again.
    closedBounds_ = Area{x, y, width, height};
    if (!isOpen_) {
        close();
    }
}

// An open box closes before it is hidden, so that it does not keep the parent's mouse capture.
void GuiComboBox::setHidden(bool hidden)
{
    if (hidden && isOpen_) {
        close();
    }
    GuiElement::setHidden(hidden);
}

void GuiComboBox::setZoomFactor(double zoomFactor)
{
    GuiElement::setZoomFactor(zoomFactor);
    // Computed from the unscaled size each time, so repeated zooming adds up no rounding errors;
    // 16 at 1.1 gives 17.6, rounded to 18.
    textDrawer_->setFontSize(static_cast<int32_t>(fontSize_ * zoomFactor + 0.5));
}

// Also serves as the layout step of a box that is already closed, so it has to stay harmless when
// repeated.
void GuiComboBox::close()
{
    const Area& c = closedBounds_;
    // Calls the base class on purpose: the box's own setBounds would call close again without end.
    GuiElement::setBounds(c.x, c.y, c.width, c.height);
    label_->setBounds(0, 0, c.width - c.height, c.height);
    arrow_->setBounds(c.width - c.height, 0, c.height, c.height);
    arrow_->setPressed(false);
    list_->setHidden(true);
    isOpen_ = false;
    if (const HeapObjectPtr<GuiElement> parent = getParent()) {
        parent->setMouseCapture(self(), false);
    }
}

void GuiComboBox::open()
{
    // Starts from the selected entry, whatever was highlighted when the box last closed.
    highlight(selectedIndex_);
    const Area& a = dropArea_;
    const int32_t cw = closedBounds_.width;
    const int32_t ch = closedBounds_.height;
    const int32_t e = list_->preferredHeightForWidth(a.width);
    // Does the list not fit above the row?
    const bool full = e >= a.height - ch - 2;
    // The height above the row, including a gap of 2. With an area 200 high, a row of 20 and a
    // list of 100, g is 102 and the box is 122 high, starting 78 below the area's top. A list of
    // 300 fills the area: g is 180 and the list gets 178.
    const int32_t g = full ? a.height - ch : e + 2;
    const int32_t pw = list_->preferredWidthForHeight(g - 2);
    const int32_t bw = pw < a.width ? std::max(cw, pw) : a.width;
    // In both cases the bottom edge is that of the drop area. The base method is used because the
    // box's own setBounds would overwrite closedBounds_.
    GuiElement::setBounds(a.x, full ? a.y : a.y + a.height - ch - e - 2, bw,
                          full ? a.height : e + ch + 2);
    label_->setBounds(0, g, cw - ch, ch);
    arrow_->setBounds(cw - ch, g, ch, ch);
    arrow_->setPressed(true);
    list_->setBounds(0, 0, bw, g - 2);
    list_->setHidden(false);
    isOpen_ = true;
    if (const HeapObjectPtr<GuiElement> parent = getParent()) {
        parent->setMouseCapture(self(), true);
    }
}

// Restores the colours of the previous label before colouring the new one, so at most one entry
// looks selected. An index outside the entries just removes the highlight.
void GuiComboBox::highlight(int32_t index)
{
    if (index == highlightedIndex_) {
        return;
    }
    const auto count = static_cast<int32_t>(entryLabels_.size());
    if (highlightedIndex_ >= 0 && highlightedIndex_ < count) {
        GuiLabel& previous = *entryLabels_[static_cast<size_t>(highlightedIndex_)];
        previous.setBackgroundColour(0);
        previous.setTextColour(GuiColourId::FieldText);
    }
    if (index < 0 || index >= count) {
        highlightedIndex_ = -1;
        return;
    }
    highlightedIndex_ = index;
    GuiLabel& now = *entryLabels_[static_cast<size_t>(index)];
    now.setBackgroundColour(GuiColourId::SelectionBackground);
    now.setTextColour(GuiColourId::SelectionText);
}

// Takes the box's coordinates and moves them into the list's. A closed box is never hit, since its
// list is hidden.
bool GuiComboBox::inList(int32_t x, int32_t y) const
{
    return !list_->getHiddenFlag() && list_->containsPoint(x - list_->getX(), y - list_->getY());
}

// Away from the entries the highlight returns to the selected one. Does nothing on a closed box,
// so handlers can call it after closing.
void GuiComboBox::hoverUpdate(int32_t x, int32_t y)
{
    if (!isOpen_) {
        return;
    }
    const int32_t index = list_->entryAt(x - list_->getX(), y - list_->getY());
    if (index >= 0) {
        highlight(index);
    } else if (selectedIndex_ >= 0) {
        highlight(selectedIndex_);
    }
}

void GuiComboBox::mousePressed(int32_t x, int32_t y, int32_t clickCount)
{
    if (isOpen_) {
        if (inList(x, y)) {
            // The list's scroll bars work as usual.
            GuiElement::mousePressed(x, y, clickCount);
        } else {
            close();
        }
    } else {
        // The height is read before open changes it, as y still refers to the closed box. With 20
        // growing to 122, a press at y = 5 becomes 122 - 15 = 107, which is again 5 below the
        // row's top at 102.
        const int32_t oldHeight = getHeight();
        open();
        // The same distance from the bottom edge, which stayed.
        y = getHeight() - (oldHeight - y);
    }
    hoverUpdate(x, y);
}

void GuiComboBox::mouseReleased(int32_t x, int32_t y, int32_t clickCount)
{
    if (isOpen_ && inList(x, y)) {
        const int32_t lx = x - list_->getX();
        const int32_t ly = y - list_->getY();
        const GuiElementListContent& content = list_->getContent();
        // Only the list's content counts as a choice; a release elsewhere in the list, as on a
        // scroll bar, goes to the base class and leaves the box open. So does the release of the
        // press that opened the box, if it is still on the row.
        if (content.containsPoint(lx - content.getX(), ly - content.getY())) {
            const int32_t index = list_->entryAt(lx, ly);
            if (index >= 0) {
                select(index);
            }
            close();
            hoverUpdate(x, y);
            return;
        }
    }
    GuiElement::mouseReleased(x, y, clickCount);
    hoverUpdate(x, y);
}

void GuiComboBox::mouseEntered(int32_t x, int32_t y)
{
    GuiElement::mouseEntered(x, y);
    hoverUpdate(x, y);
}

void GuiComboBox::mouseExited(int32_t x, int32_t y)
{
    GuiElement::mouseExited(x, y);
    hoverUpdate(x, y);
}

void GuiComboBox::mouseMoved(int32_t x, int32_t y)
{
    GuiElement::mouseMoved(x, y);
    hoverUpdate(x, y);
}

// A closed box takes the wheel at any point, since mouseWheel then steps the selection.
bool GuiComboBox::acceptsWheel(int32_t x, int32_t y)
{
    return isOpen_ ? GuiElement::acceptsWheel(x, y) : true;
}

void GuiComboBox::mouseWheel(int32_t x, int32_t y, int32_t delta)
{
    if (isOpen_) {
        GuiElement::mouseWheel(x, y, delta);
    } else {
        // Does not wrap around: select ignores the step before the first entry or past the last.
        select(delta < 0 ? selectedIndex_ - 1 : selectedIndex_ + 1);
    }
    hoverUpdate(x, y);
}

void GuiComboBox::paint(GuiDrawer& drawer)
{
    // The row is measured from the bottom because the list lies above it. Its frame keeps the
    // closed width even when the open box is wider.
    const int32_t rowY = isOpen_ ? getHeight() - label_->getHeight() : 0;
    drawer.drawSunkenBox(0, rowY, label_->getWidth() + arrow_->getWidth(), label_->getHeight(),
                         GuiColourId::FieldBackground, GuiColourId::DarkEdge,
                         GuiColourId::BrightEdge);
    if (isOpen_) {
        // The height matches the g - 2 given to the list in open, leaving the gap of 2 above the
        // row.
        drawer.drawSunkenBox(0, 0, getWidth(), rowY - 2, GuiColourId::FieldBackground,
                             GuiColourId::DarkEdge, GuiColourId::BrightEdge);
    }
}

} // namespace ZeroradaRudazazUdozar
