#pragma once

#include "GuiElement.h"
#include "GuiInputFieldContent.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The dialog's single-line text entry: a sunken frame in the look's input
// field colours around its content, which holds the text and does the
// editing.
class GuiInputField : public GuiElement {
public:
    explicit GuiInputField(SecurityApi::HeapObjectPtr<GuiCoreData> coreData);
    ~GuiInputField() override;

    // Made with the parent's core data and added to it.
    static SecurityApi::HeapObjectPtr<GuiInputField> create(const GuiElementRef& parent);

    const SecurityApi::HeapObjectPtr<GuiInputFieldContent>& getContent() const noexcept
    {
        return content_;
    }

    void paint(GuiDrawer& drawer) override;
    // Takes the focus of its container first.
    void mousePressed(int32_t x, int32_t y, int32_t clickCount) override;
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void setFocused(bool focused) override;
    // Tab and the focus child first, then the content.
    bool handleKey(const GuiKeyEvent& event) override;
    virtual void pasteSelection();

private:
    SecurityApi::HeapObjectPtr<GuiInputFieldContent> content_;
};

} // namespace ZeroradaRudazazUdozar
