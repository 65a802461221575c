#include "GuiMultiLineText.h"

#include "GuiColourMap.h"
#include "GuiDrawer.h"

#include <algorithm>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr int32_t DefaultFontSize = 16;

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character at or after the index.
size_t characterStart(const std::string& text, size_t index)
{
    while (index < text.size() && isContinuation(text[index])) {
        ++index;
    }
    return std::min(index, text.size());
}

// The start of the character before the index (> 0).
size_t previousCharacterStart(const std::string& text, size_t index)
{
    do {
        --index;
    } while (index > 0 && isContinuation(text[index]));
    return index;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Widths of the text from one line start to later positions. Each is the
// width of the nearest measured position before it plus that of the piece
// in between, so that growing and shrinking a candidate line measures only
// what it adds or takes away.
class LineWidths {
public:
    LineWidths(GuiTextDrawerImpl& impl, const std::string& text, size_t start)
        : impl_(impl), text_(text), known_{{start, 0}}
    {
    }

    int32_t to(size_t end)
    {
        auto after = std::upper_bound(known_.begin(), known_.end(), end,
                                      [](size_t e, const Known& k) { return e < k.end; });
        const Known& before = *std::prev(after);
        if (before.end == end) {
            return before.width;
        }
        impl_.setText(text_.substr(before.end, end - before.end));
        const int32_t width = before.width + impl_.getTextWidth();
        known_.insert(after, Known{end, width});
        return width;
    }

private:
    struct Known {
        size_t end;
        int32_t width;
    };

    GuiTextDrawerImpl& impl_;
    const std::string& text_;
    std::vector<Known> known_;
};

} // namespace

GuiMultiLineText::GuiMultiLineText(HeapObjectPtr<GuiCoreData> coreData) : GuiElement(coreData)
{
    HeapObjectPtr<GuiTextDrawerImpl> impl =
        coreData ? coreData->createTextDrawerImpl()
                 : SecurityApi::makeHeapObject<GuiTextDrawerImplFactory>(nullptr)->create();
    textDrawer_ = SecurityApi::makeHeapObject<GuiTextDrawer>(std::move(coreData), std::move(impl));
}

GuiMultiLineText::~GuiMultiLineText() = default;

HeapObjectPtr<GuiMultiLineText> GuiMultiLineText::create(const GuiElementRef& parent)
{
    const HeapObjectPtr<GuiElement> holder = parent.lock();
    auto text =
        SecurityApi::makeHeapObject<GuiMultiLineText>(holder ? holder->getCoreData() : nullptr);
    if (holder) {
        holder->addChild(text);
    }
    return text;
}

int32_t GuiMultiLineText::scaledFontSize() const
{
    const HeapObjectPtr<GuiCoreData>& core = getCoreData();
    const int32_t size = core ? core->getFontSize() : DefaultFontSize;
    return static_cast<int32_t>(size * getZoomFactor() + 0.5);
}

void GuiMultiLineText::setText(const std::string& text)
{
    if (text == text_) {
        return;
    }
    text_ = text;
    linesDirty_ = true;
    invalidateAll();
}

void GuiMultiLineText::setFontKind(int32_t kind)
{
    textDrawer_->setFontKind(kind, scaledFontSize());
    linesDirty_ = true;
    invalidateAll();
}

void GuiMultiLineText::setTextColour(GuiColour colour)
{
    textColour_ = colour;
    invalidateAll();
}

void GuiMultiLineText::clearTextColour()
{
    textColour_.reset();
    invalidateAll();
}

void GuiMultiLineText::setScrollOffset(int32_t offset)
{
    if (offset != scrollOffset_) {
        scrollOffset_ = offset;
        invalidateAll();
    }
}

const std::vector<std::string>& GuiMultiLineText::getLines()
{
    if (linesDirty_) {
        breakLines();
    }
    return lines_;
}

int32_t GuiMultiLineText::getTotalHeight()
{
    if (linesDirty_) {
        breakLines();
    }
    return totalHeight_;
}

int32_t GuiMultiLineText::getLineHeight()
{
    return textDrawer_->getLineHeight();
}

void GuiMultiLineText::breakLines()
{
    lines_.clear();
    totalHeight_ = 0;
    linesDirty_ = false;
    if (text_.empty()) {
        return;
    }
    textDrawer_->ensureFont();
    GuiTextDrawerImpl& impl = *textDrawer_->getImpl();
    const int32_t lineHeight = textDrawer_->getLineHeight();
    impl.setText("x");
    const int64_t xw = std::max(impl.getTextWidth(), 1);
    const int64_t maxWidth = getWidth();
    if (maxWidth < 4 * xw) {
        lines_.push_back(text_);
        totalHeight_ = lineHeight;
        textDrawer_->setText(std::string());
        return;
    }
    const size_t length = text_.size();
    // Pieces measured while a candidate line grows: about a line's worth
    // of "x" at first, then a quarter of that, so that a line is seldom
    // measured far beyond its end.
    const size_t firstPiece = static_cast<size_t>(std::max<int64_t>(maxWidth / xw, 8));
    const size_t nextPiece = std::max<size_t>(firstPiece / 4, 4);
    size_t lineFeed = text_.find('\n');
    size_t start = 0;
    while (start < length) {
        // The segment ends at the next LF, or at the CR of a CR LF.
        if (lineFeed != std::string::npos && lineFeed < start) {
            lineFeed = text_.find('\n', start);
        }
        size_t segmentEnd = lineFeed == std::string::npos ? length : lineFeed;
        if (segmentEnd > start && text_[segmentEnd - 1] == '\r' && segmentEnd < length) {
            --segmentEnd;
        }

        // The segment's width as far as it is needed to know that it
        // overflows: its end, or the first piece end beyond the width.
        LineWidths widths(impl, text_, start);
        size_t end = start;
        int64_t width = 0;
        size_t piece = firstPiece;
        do {
            end = std::min(segmentEnd, characterStart(text_, end + piece));
            width = widths.to(end);
            piece = nextPiece;
        } while (width <= maxWidth && end < segmentEnd);

        if (width > maxWidth) {
            // Estimated break, then forward in shrinking steps until a
            // position no longer fits; positions from the known overflow on
            // overflow too.
            const int64_t estimate = static_cast<int64_t>(end) - (width - maxWidth) / xw + 2;
            size_t k = static_cast<size_t>(std::clamp<int64_t>(estimate, 0, length));
            if (estimate < static_cast<int64_t>(start)) {
                k = std::min(start + 20, length);
            }
            k = characterStart(text_, k);
            while (k < end) {
                const int64_t w2 = widths.to(k);
                if (w2 > maxWidth) {
                    end = k;
                    width = w2;
                    break;
                }
                k += static_cast<size_t>(std::max<int64_t>((maxWidth - w2) / xw + 2, 1));
                k = characterStart(text_, std::min(k, length));
            }
        }

        // Back to the last blank that fits, else character by character.
        bool blankBefore = true;
        while (width > maxWidth) {
            size_t blank = std::string::npos;
            for (size_t i = end; blankBefore && i > start;) {
                --i;
                if (isBlank(text_[i])) {
                    blank = i;
                    break;
                }
            }
            if (blank != std::string::npos) {
                end = blank;
            } else {
                blankBefore = false;
                const size_t previous = previousCharacterStart(text_, end);
                if (previous <= start) {
                    end = segmentEnd;
                    break;
                }
                end = previous;
            }
            width = widths.to(end);
        }

        lines_.push_back(text_.substr(start, end - start));
        totalHeight_ += lineHeight;
        if (end >= length) {
            break;
        }
        const char c = text_[end];
        if (isBlank(c) || c == '\n') {
            start = end + 1;
        } else if (c == '\r' && end + 1 < length && text_[end + 1] == '\n') {
            start = end + 2;
        } else {
            start = end;
        }
    }
    textDrawer_->setText(std::string());
}

void GuiMultiLineText::paint(GuiDrawer& drawer)
{
    if (linesDirty_) {
        breakLines();
    }
    const int32_t lineHeight = textDrawer_->getLineHeight();
    const bool disabled = isDisabled();
    // Lines above the element are passed over, and drawing stops below it.
    size_t first = scrollOffset_ > 0 ? static_cast<size_t>(scrollOffset_ / lineHeight) : 0;
    int32_t y = static_cast<int32_t>(first) * lineHeight - scrollOffset_;
    for (size_t i = first; i < lines_.size() && y < getHeight(); ++i, y += lineHeight) {
        textDrawer_->setText(lines_[i]);
        if (disabled) {
            textDrawer_->drawText(0, y, drawer, GuiColourId::Disabled);
        } else {
            textDrawer_->drawText(0, y, drawer, textColour_);
        }
    }
}

void GuiMultiLineText::setBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    linesDirty_ = true;
    GuiElement::setBounds(x, y, width, height);
}

void GuiMultiLineText::setZoomFactor(double zoomFactor)
{
    GuiElement::setZoomFactor(zoomFactor);
    textDrawer_->setFontSize(scaledFontSize());
    linesDirty_ = true;
}

} // namespace ZeroradaRudazazUdozar
