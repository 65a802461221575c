/*
 * Gathers what the elements of a dialog share and settles its colours and fonts once, during
 * construction. The constructor replaces some missing collaborators with defaults, then
 * applyLookParameters fills a default colour table and overrides it from the input parameters.
 * Colours are taken in pairs of background and text, and a pair with too little contrast is
 * normally refused. Later calls only read these values, apart from setLogger, which hands the
 * logger on.
 */
#include "GuiCoreData.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// Colours closer than this are too alike to read text on.
constexpr double MinimumContrast = 60.0;
constexpr int32_t MinimumFontSize = 12;

} // namespace

int32_t leadingNumber(const std::string& text)
{
    // Reading stops at the first character that does not fit, so "18px" gives 18. The clamp
    // matters where long has 64 bits.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// Members are initialised in the order of their declaration, not of this list. guiParameters_
// reads the member inputParameters_, as the argument has been moved from, and buttonImageComposer_
// needs guiParameters_ finished.
GuiCoreData::GuiCoreData(SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                         SecurityApi::HeapObjectPtr<GuiTextDrawerImplFactory> textDrawerFactory,
                         SecurityApi::HeapObjectPtr<Clipboard> clipboard,
                         SecurityApi::HeapObjectPtr<TimerFactory> timerFactory,
                         SecurityApi::HeapObjectPtr<MsgResolver> msgResolver)
    : inputParameters_(std::move(inputParameters)), clipboard_(std::move(clipboard)),
      timerFactory_(timerFactory
                        ? std::move(timerFactory)
                        : SecurityApi::makeHeapObject<TimerFactory>(nullptr, nullptr, nullptr)),
      textDrawerFactory_(std::move(textDrawerFactory)),
      msgResolver_(msgResolver ? std::move(msgResolver)
                               : MsgResolver::create(Language::English, std::string(),
                                                     std::string(), std::string(), std::string())),
      guiParameters_(inputParameters_ ? createGuiParameters(*inputParameters_)
                                      : SecurityApi::makeHeapObject<GuiParameters>()),
      buttonImageComposer_(SecurityApi::makeHeapObject<ButtonImageComposer>(guiParameters_))
{
    applyLookParameters();
}

void GuiCoreData::setLogger(SecurityApi::HeapObjectPtr<SecurityApi::Logger> logger)
{
    // The two helpers get copies first; the last call moves the logger away.
    guiParameters_->setLogger(logger);
    buttonImageComposer_->setLogger(logger);
    SecurityApi::Logger::Invoker::setLogger(std::move(logger));
}

SecurityApi::HeapObjectPtr<GuiTextDrawerImpl> GuiCoreData::createTextDrawerImpl() const
{
    if (textDrawerFactory_) {
        return textDrawerFactory_->create();
    }
    return SecurityApi::makeHeapObject<GuiTextDrawerImplFactory>(nullptr)->create();
}

GuiCoreData::~GuiCoreData() = default;

// colourMap_ is set by the constructor in every case, so it needs no check here.
GuiColour GuiCoreData::getColour(int32_t id) const
{
    return colourMap_->get(id).value_or(GuiColour{0, 0, 0});
}

void GuiCoreData::applyLookParameters()
{
    // Has to come before the early return, which would otherwise leave the map null.
    colourMap_ = createDefaultColourMap();
    if (!inputParameters_ || inputParameters_->hasModeFlag("IgnoreGuiParameters")) {
        return;
    }
    const InputParameters& p = *inputParameters_;
    // Text without a number reads as 0 and is raised to the minimum, so "abc" and "8" both give
    // 12.
    fontSize_ = std::max(leadingNumber(p.get("FontSize", "16")), MinimumFontSize);
    fontName_ = p.get("GuiFontName");
    fixedFontName_ = p.get("GuiFixedFontName");
    fontAttributes_ = parseFontAttributes(p.get("GuiFontAttributes"));

    const Optional<GuiColour> b1 = parseColour(p.get("BackgroundColour1"));
    const Optional<GuiColour> t1 = parseColour(p.get("TextColour1"));
    // Both colours must be readable and far enough apart: greys of 218 and 200 differ by about 31
    // and are refused.
    if (b1 && t1 && colourDistance(*b1, *t1) >= MinimumContrast) {
        colourMap_->set(GuiColourId::Background, *b1);
        colourMap_->set(GuiColourId::Text, *t1);
    } else if (p.hasModeFlag("HidePluginInInfoMode")) {
        // With this flag each readable colour is taken by itself, whatever the contrast.
        if (b1) {
            colourMap_->set(GuiColourId::Background, *b1);
        }
        if (t1) {
            colourMap_->set(GuiColourId::Text, *t1);
        }
    }

    const Optional<GuiColour> b2 = parseColour(p.get("BackgroundColour2"));
    const Optional<GuiColour> t2 = parseColour(p.get("TextColour2"));
    // The second pair is taken whole or not at all; the flag above makes no exception here.
    if (!b2 || !t2 || colourDistance(*b2, *t2) < MinimumContrast) {
        return;
    }
    const Optional<GuiColour> s = colourMap_->get(GuiColourId::SelectionBackground);
    const Optional<GuiColour> f = colourMap_->get(GuiColourId::FieldText);
    const Optional<GuiColour> x = colourMap_->get(GuiColourId::SelectionText);
    const Optional<GuiColour> bg = colourMap_->get(GuiColourId::FieldBackground);
    // For white text on black, the distance from the default selection background to the text
    // falls from about 365 to 104, so the selection becomes black on white. Black is the colour
    // farthest from that background, so any other text colour inverts it.
    if (s && f && x && bg) {
        // The selection is inverted as soon as the new text or background
        // comes closer to its background than the old ones did.
        if (colourDistance(*s, *f) > colourDistance(*s, *t2) ||
            colourDistance(*s, *bg) > colourDistance(*s, *b2)) {
            colourMap_->set(GuiColourId::SelectionBackground, *t2);
            colourMap_->set(GuiColourId::SelectionText, *b2);
        } else {
            // Reached with black text on a background at least as far from the selection as the
            // default white; the selection background then stays.
            colourMap_->set(GuiColourId::SelectionText, *t2);
        }
    }
    colourMap_->set(GuiColourId::FieldBackground, *b2);
    colourMap_->set(GuiColourId::FieldText, *t2);
}

} // namespace ZeroradaRudazazUdozar
