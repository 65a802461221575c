#pragma once

#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/ButtonType.h"
#include "Dialog/GuiParameters.h"
#include "PngImage.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ZeroradaRudazazUdozar {

// A button's picture and where its caption goes in it.
struct ComposedButtonImage {
    SecurityApi::HeapObjectPtr<PngImage> image; // empty: the button is drawn
    bool showsFocus = false;
    int32_t contentX = 0;
    int32_t contentY = 0;
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
};

// The part images found for one state.
struct ButtonPartImages {
    SecurityApi::HeapObjectPtr<PngImage> left;
    SecurityApi::HeapObjectPtr<PngImage> middle;
    SecurityApi::HeapObjectPtr<PngImage> right;
    bool focused = false;
    bool mouseOver = false;
};

// Builds the picture of a button of any width from the archive's left,
// middle and right part images, and keeps every picture it built.
class ButtonImageComposer : public SecurityApi::HeapObject,
                            public SecurityApi::Logger::GenericInvoker<SecurityApi::Logger> {
public:
    explicit ButtonImageComposer(SecurityApi::HeapObjectPtr<GuiParameters> parameters);
    ~ButtonImageComposer() override;

    // The parts of the first variant that has a middle part: the asked
    // one, then (focused with mouse over) mouse over alone and focused
    // alone, then the plain one; each typed before generic.
    ButtonPartImages findParts(ButtonType type, bool focused, bool mouseOver);
    // Left part, as many middle parts as cover the content width (at least
    // one), right part. No image unless the plain variant has a middle part.
    ComposedButtonImage compose(ButtonType type, bool focused, bool mouseOver,
                                int32_t contentWidth);
    bool hasImages(ButtonType type);
    // The largest width and height of the pictures of every button type in
    // its four states.
    std::pair<int32_t, int32_t> getMaxSize(int32_t contentWidth);

private:
    struct Entry {
        ButtonType type;
        bool focused;
        bool mouseOver;
        int32_t contentWidth;
        ComposedButtonImage result;
    };

    SecurityApi::HeapObjectPtr<GuiParameters> parameters_;
    std::vector<Entry> cache_;
};

} // namespace ZeroradaRudazazUdozar
