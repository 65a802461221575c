/*
 * Decodes the text parameters of a run and builds from them the message resolver that the dialog
 * implementations inherit.
 */
#include "Dialog/AbstractPluginGui.h"

#include "Core/ParameterNames.h"
#include "Core/Tools.h"
#include "Dialog/Language.h"

namespace ZeroradaRudazazUdozar {

AbstractPluginGui::AbstractPluginGui(const SecurityApi::HeapObjectPtr<InputParameters>& parameters)
{
    const std::string signaturePinLabel =
        base64Decode(parameters->get(ParamName::SignaturePinLabel));
    const std::string cardPinLabel = base64Decode(parameters->get(ParamName::CardPinLabel));
    const std::string signButtonLabel = base64Decode(parameters->get(ParamName::SignButtonLabel));
    // The resolver takes the document itself; the page hands it over in Base64.
    const std::string messages = base64Decode(parameters->get(ParamName::Messages));
    const Language language = languageFromCode(parameters->get(ParamName::Language, "EN"));
    // The labels go in as sign button, card PIN, signature PIN, which is not the order they are
    // read in above. All are plain strings, so the compiler would not notice a swap.
    msgResolver_ =
        MsgResolver::create(language, messages, signButtonLabel, cardPinLabel, signaturePinLabel);
}

AbstractPluginGui::~AbstractPluginGui() = default;

} // namespace ZeroradaRudazazUdozar
