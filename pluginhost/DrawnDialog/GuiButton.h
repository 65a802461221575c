#pragma once

#include "Common/Media/Callback.h"
#include "Dialog/ButtonType.h"
#include "Dialog/FontAttributes.h"
#include "Dialog/Optional.h"
#include "GuiClickableElement.h"
#include "GuiColour.h"
#include "GuiTextDrawer.h"
#include "PngImage.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// The dialog's push button: the caption of its button type on a raised
// face, or on a picture built from the look's part images, where clicks on
// transparent pixels fall through. A focused button is its container's
// default element, the one Enter activates.
class GuiButton : public GuiClickableElement {
public:
    using ClickAction = SecurityApi::HeapObjectPtr<SecurityApi::Callback<SecurityApi::NullType>>;

    explicit GuiButton(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    ~GuiButton() override;

    // Made with the parent's core data and added to it.
    static SecurityApi::HeapObjectPtr<GuiButton> create(const GuiElementRef& parent);

    // The caption becomes the type's text as the dialog resolves it.
    void setButtonType(ButtonType type);
    const Optional<ButtonType>& getButtonType() const noexcept { return buttonType_; }
    const std::string& getCaption() const noexcept { return caption_; }
    // The button is at least as wide as this text and a half line height
    // on each side, widened at once and measured again at zoom changes.
    void setStandardWidthText(const std::string& text);
    int32_t getStandardWidth() const noexcept { return standardWidth_; }
    void setClickAction(ClickAction action);
    // "(<type name>): <caption>", or the caption alone without a type.
    std::string describe() const;

    int32_t getPreferredWidth();
    int32_t getPreferredHeight();
    GuiTextDrawer& getTextDrawer() noexcept { return *textDrawer_; }

    void paint(GuiDrawer& drawer) override;
    void setZoomFactor(double zoomFactor) override;
    bool canBeDefault() const override;
    void activate() override;
    void setFocused(bool focused) override;
    bool isFocusNextKey(const GuiKeyEvent& event) const override;
    bool isFocusPreviousKey(const GuiKeyEvent& event) const override;
    bool containsPoint(int32_t x, int32_t y) const override;
    bool showsMouseOver() const override;
    void onClick() override;

private:
    struct Look {
        Optional<GuiColour> textColour;
        Optional<std::string> fontName;
        Optional<int32_t> fontSize;
        Optional<FontAttributes> fontAttributes;
        int32_t alignment = 1;
        int32_t minimumTextWidth = 0;
    };
    struct States {
        bool focused;
        bool mouseOver;
        bool disabled;
    };

    States currentStates() const;
    bool hasPartImages() const;
    Look lookFor(const States& states) const;
    void applyLook(const Look& look);
    int32_t captionWidth();
    int32_t scaled(int32_t value) const;
    // The largest width or height of the pictures of the four states.
    int32_t largestImageSide(int32_t contentWidth, bool width) const;
    void paintWithImages(GuiDrawer& drawer, int32_t edge);
    void paintPlain(GuiDrawer& drawer, int32_t edge);

    int32_t fontSize_ = 16;
    SecurityApi::HeapObjectPtr<GuiTextDrawer> textDrawer_;
    Optional<ButtonType> buttonType_;
    std::string caption_;
    SecurityApi::HeapObjectPtr<PngImage> hitImage_;
    int32_t imageX_ = 0;
    int32_t imageY_ = 0;
    std::string standardWidthText_;
    int32_t standardWidth_ = -1;
    ClickAction clickAction_;
};

} // namespace ZeroradaRudazazUdozar
