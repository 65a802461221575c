#include "CardModes/CardModeSupport.h"

#include "CardMain/MessageBuilders.h"
#include "Core/OutputParameters.h"
#include "Core/Tools.h"

#include <string>

namespace ZeroradaRudazazUdozar {

namespace CardModeSupport {

Optional<Msg> pageMessageFor(const CardMain& main)
{
    const InputParameters& input = *main.getInputParameters();
    const bool hide = main.getCardFactory()->isSecoder() &&
                      input.get("MinimalCardReaderClass") == "S" &&
                      input.hasModeFlag("HideTransactionDescriptionForSecoder");
    if (hide) {
        return std::nullopt;
    }
    return msgFromString(Tools::base64Decode(input.get("TransactionDescription")));
}

void writeSecoderReaderOutputs(BaseSecurityBox& box, OutputParameters& output)
{
    if (!box.isSecoderCardReader()) {
        return;
    }
    output[OutputField::SecoderCharsPerDisplayLine] = std::to_string(box.getSecoderCharsPerLine());
    output[OutputField::SecoderCardReaderId] =
        Tools::toUpper(box.getSecoderCardReaderId().toHexString());
    output[OutputField::SecoderInterfaceVersion] = box.getSecoderSpecification();
    output[OutputField::SecoderChipTanSupported] = box.isChipTanSupported() ? "true" : "false";
}

} // namespace CardModeSupport

} // namespace ZeroradaRudazazUdozar
