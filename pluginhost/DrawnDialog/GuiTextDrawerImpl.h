#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "DrawingContext.h"
#include "GuiColour.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

class GuiDrawerImpl;

// Measures one text in the font of its own drawing context (a context of
// the plug-in window) and draws it into the context of a paint.
class GuiTextDrawerImpl : public SecurityApi::HeapObject {
public:
    explicit GuiTextDrawerImpl(SecurityApi::HeapObjectPtr<DrawingContext> drawingContext);
    ~GuiTextDrawerImpl() override;

    const SecurityApi::HeapObjectPtr<DrawingContext>& getDrawingContext() const noexcept
    {
        return drawingContext_;
    }

    // Selects the face list without attributes when no font is selected yet.
    void ensureFont(const std::string& faceNames, int32_t kind, int32_t height);
    // UTF-8 text.
    void setText(const std::string& text);
    const std::string& getText() const noexcept { return text_; }
    // Of the text in the selected font; measured once per text.
    int32_t getTextWidth();

    // The text at (x, y) of the drawer's context in the selected font: the
    // UTF-16 units from selectionStart to selectionEnd in the selection
    // colours on an opaque background, the others in the text colour on a
    // transparent one. Equal ends draw the whole text in the text colour.
    void drawText(int32_t x, int32_t y, const SecurityApi::HeapObjectPtr<GuiDrawerImpl>& drawer,
                  GuiColour textColour, GuiColour selectionTextColour,
                  GuiColour selectionBackgroundColour, int32_t selectionStart,
                  int32_t selectionEnd);

private:
    SecurityApi::HeapObjectPtr<DrawingContext> drawingContext_;
    std::string text_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool extentValid_ = false;
};

} // namespace ZeroradaRudazazUdozar
