/*
 * Collects the identity of a card, its user keys and the reader's Secoder properties into the
 * output parameters. startMode shows the first page and hands collectCardInfo to the card flow as
 * the step to go on with; collectCardInfo fills the fields from the box and ends the mode with
 * returnSuccess. pageMessage_ carries the page text between the two steps, so startMode has to run
 * first.
 */
#include "CardModes/InfoCardMain.h"

#include "CardModes/CardModeSupport.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "Signing/SignProcessor.h"

namespace ZeroradaRudazazUdozar {

InfoCardMain::InfoCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                           SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                           SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeCardMain(std::move(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
}

InfoCardMain::~InfoCardMain() = default;

void InfoCardMain::startMode()
{
    pageMessage_ = Msg::forId(MsgId::CardIdentifyMedium);
    startCardFlow(
        pageMessage_, ButtonType::Next,
        TemplateGuiButtonCallback<InfoCardMain>::create(this, &InfoCardMain::collectCardInfo), 0);
}

void InfoCardMain::collectCardInfo()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        const BoxPtr box = getCardSecurityBox();
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, false, false);
        OutputParameters& out = *getOutputParameters();
        CardModeSupport::writeCardIdentity(*box, out);
        const bool secoderBox = getCardFactory()->isSecoder();
        // Both fields are set even without a Secoder box, then as empty strings. The display width
        // further down has a condition of its own and stays unset when that fails.
        out[OutputField::SecoderInterfaceVersion] =
            secoderBox ? box->getSecoderSpecification() : std::string();
        out[OutputField::SecoderChipTanSupported] =
            secoderBox ? box->getChipTanSupportedText() : std::string();
        if (box->isSecoderCardReader()) {
            out[OutputField::SecoderCharsPerDisplayLine] =
                std::to_string(box->getSecoderCharsPerLine());
        }
        returnSuccess(pageMessage_, Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
