#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/FontAttributes.h"
#include "Dialog/Optional.h"
#include "FontSpec.h"
#include "GuiColour.h"
#include "GuiCoreData.h"
#include "GuiTextDrawerImpl.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

class GuiDrawer;

// The text of one element with its font request, its selection and the
// dialog's line metrics; measures through its GuiTextDrawerImpl and draws
// one line into a paint.
class GuiTextDrawer : public SecurityApi::HeapObject {
public:
    // Without core data the dialog font is 16 pixels of the system's face.
    GuiTextDrawer(SecurityApi::HeapObjectPtr<GuiCoreData> coreData,
                  SecurityApi::HeapObjectPtr<GuiTextDrawerImpl> impl);
    ~GuiTextDrawer() override;

    // The dialog's proportional font, when the impl has no font yet.
    void ensureFont();
    // Clears the selection.
    void setText(const std::string& text);
    const std::string& getText() const noexcept { return text_; }
    void setSelection(int32_t a, int32_t b);
    void clearSelection();
    int32_t getSelectionStart() const noexcept { return selectionStart_; }
    int32_t getSelectionEnd() const noexcept { return selectionEnd_; }

    void setFont(const FontSpec& spec);
    // The dialog's font name (kind 0) or fixed font name (kind 1).
    void setFontKind(int32_t kind, int32_t height);
    void setFontSize(int32_t height);

    // Each at least 1.
    int32_t getLineHeight();
    int32_t getHalfLineHeight();
    int32_t getTextMargin();
    int32_t getBoxHeight();
    // 0 for an empty text, else at least 1.
    int32_t getTextWidth();

    // At (x, y) of the drawer's element in the colour of the id, the
    // selection in the selection colours.
    void drawText(int32_t x, int32_t y, GuiDrawer& drawer, int32_t colourId);
    // With a colour the whole text in it, the selection ignored; without
    // one in the text colour with the selection.
    void drawText(int32_t x, int32_t y, GuiDrawer& drawer, const Optional<GuiColour>& colour);

    const SecurityApi::HeapObjectPtr<GuiTextDrawerImpl>& getImpl() const noexcept { return impl_; }

private:
    GuiColour colourOf(GuiDrawer& drawer, int32_t colourId) const;
    void paint(int32_t x, int32_t y, GuiDrawer& drawer, GuiColour colour, int32_t start,
               int32_t end);

    SecurityApi::HeapObjectPtr<GuiCoreData> coreData_;
    std::string faceNames_;
    int32_t kind_ = 0;
    FontAttributes attributes_;
    int32_t selectionStart_ = -1;
    int32_t selectionEnd_ = -1;
    SecurityApi::HeapObjectPtr<GuiTextDrawerImpl> impl_;
    std::string text_;
};

} // namespace ZeroradaRudazazUdozar
