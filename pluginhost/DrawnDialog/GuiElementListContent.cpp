/*
 * Stacks entries in a column and keeps their greatest width, total height and least height up to
 * date, so the list can choose its bars without walking the entries. Adding an entry updates these
 * figures one step at a time, a zoom change rebuilds them from zero, and scrolling just moves the
 * entries.
 */
#include "GuiElementListContent.h"

#include <algorithm>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

GuiElementListContent::~GuiElementListContent() = default;

void GuiElementListContent::addEntry(const HeapObjectPtr<GuiLayoutableElement>& entry)
{
    if (!entry) {
        return;
    }
    // Must come before the layout, because it gives the entry this element's zoom factor and the
    // preferred sizes are read next.
    addChild(entry);
    entries_.push_back(entry);
    layoutEntry(entries_.size() - 1);
}

void GuiElementListContent::clear()
{
    removeAllChildren();
    entries_.clear();
    maxEntryWidth_ = 0;
    totalEntryHeight_ = 0;
    minEntryHeight_ = 0;
}

void GuiElementListContent::layoutEntry(size_t index)
{
    GuiLayoutableElement& entry = *entries_[index];
    const int32_t pw = entry.getPreferredWidth();
    const int32_t ph = entry.getPreferredHeight();
    if (pw > maxEntryWidth_) {
        maxEntryWidth_ = pw;
        // A new widest entry widens the earlier ones too, so that all rows end at the same edge.
        for (size_t i = 0; i < index; ++i) {
            GuiLayoutableElement& earlier = *entries_[i];
            earlier.setBounds(earlier.getX(), earlier.getY(), std::max(pw, getWidth()),
                              earlier.getHeight());
        }
    }
    // The total still excludes this entry and is therefore its top: after entries of 20 and 30,
    // scrolled by 10, it lands at 40.
    entry.setBounds(-scrollX_, totalEntryHeight_ - scrollY_, std::max(maxEntryWidth_, getWidth()),
                    ph);
    totalEntryHeight_ += ph;
    // Zero stands for no entry measured yet, so the first height is taken as it is.
    if (minEntryHeight_ == 0 || ph < minEntryHeight_) {
        minEntryHeight_ = ph;
    }
}

void GuiElementListContent::relayoutAll()
{
    maxEntryWidth_ = 0;
    totalEntryHeight_ = 0;
    minEntryHeight_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        layoutEntry(i);
    }
}

void GuiElementListContent::positionEntries()
{
    int32_t y = -scrollY_;
    for (const HeapObjectPtr<GuiLayoutableElement>& entry : entries_) {
        entry->setBounds(-scrollX_, y, entry->getWidth(), entry->getHeight());
        y += entry->getHeight();
    }
}

void GuiElementListContent::scrollTo(int32_t scrollX, int32_t scrollY)
{
    scrollX_ = scrollX;
    scrollY_ = scrollY;
    positionEntries();
}

int32_t GuiElementListContent::getPreferredWidth()
{
    return maxEntryWidth_;
}

int32_t GuiElementListContent::getPreferredHeight()
{
    return totalEntryHeight_;
}

void GuiElementListContent::setBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    GuiElement::setBounds(x, y, width, height);
    // Otherwise the entries are at least as wide as the view already.
    if (maxEntryWidth_ < width) {
        for (const HeapObjectPtr<GuiLayoutableElement>& entry : entries_) {
            entry->setBounds(entry->getX(), entry->getY(), width, entry->getHeight());
        }
    }
}

void GuiElementListContent::setZoomFactor(double zoomFactor)
{
    const double before = getZoomFactor();
    GuiElement::setZoomFactor(zoomFactor);
    // Preferred sizes are asked for again only when the factor really changed.
    if (zoomFactor != before) {
        relayoutAll();
    }
}

} // namespace ZeroradaRudazazUdozar
