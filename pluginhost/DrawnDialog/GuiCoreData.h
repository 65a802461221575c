#pragma once

#include "ButtonImageComposer.h"
#include "Common/Media/Logger.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameters.h"
#include "Dialog/Clipboard.h"
#include "Dialog/FontAttributes.h"
#include "Dialog/GuiParameters.h"
#include "Dialog/MsgResolver.h"
#include "GuiColour.h"
#include "GuiColourMap.h"
#include "GuiTextDrawerImpl.h"
#include "GuiTextDrawerImplFactory.h"
#include "TimerFactory.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// What every element of one drawn dialog shares: the colour table and the
// dialog fonts, taken from the run's plug-in parameters when it is made,
// the text drawers of the window, the look parameters of "PluginGui" and
// the button pictures made of them.
class GuiCoreData : public SecurityApi::HeapObject, public SecurityApi::Logger::Invoker {
public:
    // Without parameters the defaults stay and there are no look
    // parameters; without a timer factory the elements' timers never fire,
    // without a clipboard nothing is copied or pasted.
    explicit GuiCoreData(
        SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
        SecurityApi::HeapObjectPtr<GuiTextDrawerImplFactory> textDrawerFactory = nullptr,
        SecurityApi::HeapObjectPtr<Clipboard> clipboard = nullptr,
        SecurityApi::HeapObjectPtr<TimerFactory> timerFactory = nullptr,
        SecurityApi::HeapObjectPtr<MsgResolver> msgResolver = nullptr);
    ~GuiCoreData() override;

    // The look parameters and the button pictures log through it too.
    void setLogger(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger) override;

    // A text drawer of the window; without a factory there is no window,
    // and SimpleException "Error in GetDC (errorCode=<n>)" follows.
    SecurityApi::HeapObjectPtr<GuiTextDrawerImpl> createTextDrawerImpl() const;
    const SecurityApi::HeapObjectPtr<GuiParameters>& getGuiParameters() const noexcept
    {
        return guiParameters_;
    }
    const SecurityApi::HeapObjectPtr<ButtonImageComposer>& getButtonImageComposer() const noexcept
    {
        return buttonImageComposer_;
    }

    // The colour of the id; black when the table has none.
    GuiColour getColour(int32_t id) const;
    const SecurityApi::HeapObjectPtr<GuiColourMap>& getColourMap() const noexcept
    {
        return colourMap_;
    }
    // Never null.
    const SecurityApi::HeapObjectPtr<TimerFactory>& getTimerFactory() const noexcept
    {
        return timerFactory_;
    }
    // Null when the dialog has no clipboard.
    const SecurityApi::HeapObjectPtr<Clipboard>& getClipboard() const noexcept
    {
        return clipboard_;
    }
    // The dialog's texts; without one given, English built-in texts.
    const SecurityApi::HeapObjectPtr<MsgResolver>& getMsgResolver() const noexcept
    {
        return msgResolver_;
    }
    int32_t getFontSize() const noexcept { return fontSize_; }
    const std::string& getFontName() const noexcept { return fontName_; }
    const std::string& getFixedFontName() const noexcept { return fixedFontName_; }
    const FontAttributes& getFontAttributes() const noexcept { return fontAttributes_; }

private:
    void applyLookParameters();

    SecurityApi::HeapObjectPtr<InputParameters> inputParameters_;
    SecurityApi::HeapObjectPtr<GuiColourMap> colourMap_;
    int32_t fontSize_ = 16;
    std::string fontName_;
    std::string fixedFontName_;
    FontAttributes fontAttributes_;
    SecurityApi::HeapObjectPtr<Clipboard> clipboard_;
    SecurityApi::HeapObjectPtr<TimerFactory> timerFactory_;
    SecurityApi::HeapObjectPtr<GuiTextDrawerImplFactory> textDrawerFactory_;
    SecurityApi::HeapObjectPtr<MsgResolver> msgResolver_;
    SecurityApi::HeapObjectPtr<GuiParameters> guiParameters_;
    SecurityApi::HeapObjectPtr<ButtonImageComposer> buttonImageComposer_;
};

// The number at the start of the text as atoi reads it: blanks, a sign,
// digits; 0 without digits. Values beyond 32 bits are held at the bounds.
int32_t leadingNumber(const std::string& text);

} // namespace ZeroradaRudazazUdozar
