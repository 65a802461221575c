/*
 * Turns input parameters and queries to the card box into the page message, check options and
 * output fields that several modes need. The functions keep no state of their own: each works on
 * the card main, box, inputs or outputs handed to it. The two write functions fill different
 * output fields, so a mode can call them in either order.
 */
#include "CardModes/CardModeSupport.h"

#include "Core/OutputParameters.h"
#include "Core/Tools.h"
#include "ModeSteps/MessageBuilders.h"

#include <string>

namespace ZeroradaRudazazUdozar {

namespace CardModeSupport {

Optional<Msg> pageMessageFor(const CardMain& main)
{
    const InputParameters& input = *main.getInputParameters();
    // Three conditions must hold together. With the flag set but a minimal reader class other than
    // "S", the description is still shown.
    const bool hide = main.getCardFactory()->isSecoder() &&
                      input.get("MinimalCardReaderClass") == "S" &&
                      input.hasModeFlag("HideTransactionDescriptionForSecoder");
    if (hide) {
        return std::nullopt;
    }
    return msgFromString(Tools::base64Decode(input.get("TransactionDescription")));
}

ModeCheckOptions modeCheckOptionsFor(const CardMain& main)
{
    ModeCheckOptions options;
    options.secoderSupported = main.getCardFactory()->isSecoder() ? 1 : 0;
    options.digitalSignatureSupported = 1;
    return options;
}

void writeSecoderReaderOutputs(BaseSecurityBox& box, OutputParameters& output)
{
    if (!box.isSecoderCardReader()) {
        return;
    }
    output[OutputField::SecoderCharsPerDisplayLine] = std::to_string(box.getSecoderCharsPerLine());
    // Upper case is forced here, so the reader id in the outputs does not depend on the letter
    // case toHexString uses.
    output[OutputField::SecoderCardReaderId] =
        Tools::toUpper(box.getSecoderCardReaderId().toHexString());
    output[OutputField::SecoderInterfaceVersion] = box.getSecoderSpecification();
    output[OutputField::SecoderChipTanSupported] = box.isChipTanSupported() ? "true" : "false";
}

void writeCardIdentity(BaseSecurityBox& box, OutputParameters& output)
{
    output[OutputField::UserID] = box.getUserId();
    output[OutputField::CID] = box.getMediaId();
    output[OutputField::SecurityMethod] = box.getSecurityMethodName();
    output[OutputField::CardType] = box.getCardType();
    output[OutputField::CardReaderClass] = box.getCardReaderClass().toString();
    output[OutputField::IsInitialCardPIN] = box.isPinInitial() ? "true" : "false";
    output[OutputField::IsInitialSignaturePIN] = box.isDigitalPinInitial() ? "true" : "false";
}

void activateUserKeysWhenAsked(const InputParameters& input, BaseSecurityBox& box)
{
    if (!input.hasModeFlag("ActivateUserKeys") ||
        (box.isUserCiphKeyActive() && box.isUserSignKeyActive())) {
        return;
    }
    // The moduli are dropped: the two calls stand here for the exception they can raise, so they
    // must stay ahead of activateUserKeys although nothing uses their results.
    box.getPublicUserSignKeyModulus();
    box.getPublicUserCiphKeyModulus();
    box.activateUserKeys();
}

} // namespace CardModeSupport

} // namespace ZeroradaRudazazUdozar
