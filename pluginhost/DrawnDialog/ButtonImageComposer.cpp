/*
 * Builds button pictures by joining part images side by side and remembers each result. compose
 * asks findParts for the best parts there are for a state, then widens a copy of them until the
 * content fits. hasImages and getMaxSize get their answers by calling compose, so they fill the
 * same cache.
 */
#include "ButtonImageComposer.h"

#include "ButtonImages.h"

#include <algorithm>

namespace ZeroradaRudazazUdozar {

namespace {

bool usable(const SecurityApi::HeapObjectPtr<PngImage>& image)
{
    return image && image->getWidth() > 0 && image->getHeight() > 0;
}

// getMaxSize casts 0 to 22 to ButtonType; a type numbered higher would be left out of the size.
constexpr int32_t ButtonTypeCount = 23;

} // namespace

ButtonImageComposer::ButtonImageComposer(SecurityApi::HeapObjectPtr<GuiParameters> parameters)
    : parameters_(std::move(parameters))
{
}

ButtonImageComposer::~ButtonImageComposer() = default;

ButtonPartImages ButtonImageComposer::findParts(ButtonType type, bool focused, bool mouseOver)
{
    if (!parameters_) {
        return {};
    }
    std::vector<std::pair<bool, bool>> variants{{focused, mouseOver}};
    if (focused && mouseOver) {
        variants.emplace_back(false, true);
        variants.emplace_back(true, false);
    }
    if (focused || mouseOver) {
        variants.emplace_back(false, false);
    }
    // The state outranks the name: a generic image for the asked state is taken before a typed one
    // for the plain state.
    for (const auto& [f, m] : variants) {
        for (const Optional<ButtonType>& name :
             {Optional<ButtonType>(type), Optional<ButtonType>()}) {
            auto middle = getButtonPartImage(*parameters_, name, 1, f, m);
            if (middle) {
                // Left and right come from the same name and state as the middle, so one picture
                // does not mix variants; either may be empty.
                return ButtonPartImages{getButtonPartImage(*parameters_, name, 0, f, m), middle,
                                        getButtonPartImage(*parameters_, name, 2, f, m), f, m};
            }
        }
    }
    return {};
}

ComposedButtonImage ButtonImageComposer::compose(ButtonType type, bool focused, bool mouseOver,
                                                 int32_t contentWidth)
{
    for (const Entry& entry : cache_) {
        if (entry.type == type && entry.focused == focused && entry.mouseOver == mouseOver &&
            entry.contentWidth == contentWidth) {
            return entry.result;
        }
    }
    ComposedButtonImage result;
    // Since the plain state is required first, a type for which hasImages answers false has no
    // picture in its other states either.
    if (usable(findParts(type, false, false).middle)) {
        const ButtonPartImages parts = findParts(type, focused, mouseOver);
        if (usable(parts.middle)) {
            const int32_t m = parts.middle->getWidth();
            // In 64 bits: the content width may come from a look setting.
            const int64_t wanted = (static_cast<int64_t>(contentWidth) + m - 1) / m;
            // Rounds up to whole middle parts: content 25 with a middle 10 wide gives 34 / 10 = 3
            // parts, 30 in all. Content 0 gives 0, raised to 1.
            const int32_t count = static_cast<int32_t>(
                std::clamp<int64_t>(wanted, 1, PngImage::MaximumComposedWidth));
            SecurityApi::HeapObjectPtr<PngImage> image;
            int32_t remaining = count;
            // Appending widens the image itself, so it starts from a clone to leave the part
            // unchanged. Without a left part the first middle is the start and one fewer is
            // appended.
            if (usable(parts.left)) {
                image = parts.left->clone();
            } else {
                image = parts.middle->clone();
                remaining = count - 1;
            }
            bool fits = image->appendRight(parts.middle, remaining);
            if (fits && usable(parts.right)) {
                fits = image->appendRight(parts.right, 1);
            }
            if (fits) {
                result.image = image;
                // Tells the state found, not the one asked for: false when a focused button fell
                // back to an unfocused variant.
                result.showsFocus = parts.focused;
                result.contentX = usable(parts.left) ? parts.left->getWidth() : 0;
                result.contentWidth = count * m;
                result.contentHeight = parts.middle->getHeight();
            }
        }
    }
    // Failures are kept too, with an empty image, so they are not tried again.
    cache_.push_back(Entry{type, focused, mouseOver, contentWidth, result});
    return result;
}

bool ButtonImageComposer::hasImages(ButtonType type)
{
    // Width 0 still composes one middle part, which is enough to tell.
    return static_cast<bool>(compose(type, false, false, 0).image);
}

std::pair<int32_t, int32_t> ButtonImageComposer::getMaxSize(int32_t contentWidth)
{
    int32_t width = 0;
    int32_t height = 0;
    for (int32_t t = 0; t < ButtonTypeCount; ++t) {
        for (const bool focused : {false, true}) {
            for (const bool mouseOver : {false, true}) {
                const ComposedButtonImage composed =
                    compose(static_cast<ButtonType>(t), focused, mouseOver, contentWidth);
                if (composed.image) {
                    width = std::max(width, composed.image->getWidth());
                    height = std::max(height, composed.image->getHeight());
                }
            }
        }
    }
    return {width, height};
}

} // namespace ZeroradaRudazazUdozar
