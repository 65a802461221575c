#pragma once

#include "FontSpec.h"
#include "GuiColourMap.h"
#include "GuiLayoutableElement.h"
#include "GuiTextDrawer.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// One line of text with an indent, a text colour and an optional
// background.
class GuiLabel : public GuiLayoutableElement {
public:
    explicit GuiLabel(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    ~GuiLabel() override;

    // Made with the parent's core data and added to it.
    static SecurityApi::HeapObjectPtr<GuiLabel> create(const GuiElementRef& parent);

    void setText(const std::string& text);
    const std::string& getText() const noexcept { return text_; }
    void setIndent(int32_t indent);
    int32_t getIndent() const noexcept { return indent_; }
    // Colour ids; a background of 0 leaves what is behind the label.
    void setTextColour(int32_t colourId);
    void setBackgroundColour(int32_t colourId);
    // The height is scaled by the zoom factor.
    void setFont(const FontSpec& spec);

    GuiTextDrawer& getTextDrawer() noexcept { return *textDrawer_; }

    // The text's width and the indent.
    int32_t getPreferredWidth() override;
    // A line and a text margin above and below it.
    int32_t getPreferredHeight() override;
    void paint(GuiDrawer& drawer) override;
    // The font becomes the dialog font size scaled by the factor.
    void setZoomFactor(double zoomFactor) override;

private:
    SecurityApi::HeapObjectPtr<GuiTextDrawer> textDrawer_;
    int32_t indent_ = 0;
    std::string text_;
    int32_t textColour_ = GuiColourId::Text;
    int32_t backgroundColour_ = 0;
};

} // namespace ZeroradaRudazazUdozar
