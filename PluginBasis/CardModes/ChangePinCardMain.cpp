/*
 * Changes the card PIN or the signature PIN through a chain of callbacks that starts with the card
 * flow. startMode settles which PIN is meant and its label, checkPinChangeSupport asks the card
 * whether it allows the change, and changePin picks the dialog. The steps read the mode flags
 * again instead of storing the choice, while pinLabel_ is shared by the pages this mode shows. The
 * ways through the dialogs end in finishPinChange.
 */
#include "CardModes/ChangePinCardMain.h"

#include "Common/Exceptions/Raise.h"
#include "Core/InputParameterNotAllowedException.h"
#include "Core/PinChangeNotSupportedException.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/ChangePinCardMain"};

} // namespace

ChangePinCardMain::ChangePinCardMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeCardMain(std::move(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
}

ChangePinCardMain::~ChangePinCardMain() = default;

GuiButtonCallbackPtr ChangePinCardMain::makeModeStep(void (ChangePinCardMain::*step)())
{
    return TemplateGuiButtonCallback<ChangePinCardMain>::create(this, step);
}

void ChangePinCardMain::startMode()
{
    const bool signature = hasModeFlag("ChangeSignaturePin");
    const bool card = hasModeFlag("ChangeCardPin");
    // The two flags exclude each other. With neither set, the mode still changes the card PIN but
    // uses the more general label.
    if (signature && card) {
        const SecurityApi::RaiseSite site(kSource);
        throw InputParameterNotAllowedException(
            "mode flags ChangeSignaturePin and ChangeCardPin not allowed simultaneously",
            site.line(), site.file());
    }
    const InputParameters& input = *getInputParameters();
    int32_t fallback = MsgId::PIN;
    if (signature) {
        pinLabel_ = Tools::base64Decode(input.get("SignaturePinLabel"));
        fallback = MsgId::SignaturePIN;
    } else {
        pinLabel_ = Tools::base64Decode(input.get("CardPinLabel"));
        fallback = card ? MsgId::CardPIN : MsgId::PIN;
    }
    // A label from the inputs wins over the catalogue. With CardPinLabel empty, ChangeCardPin
    // leads to the text of MsgId::CardPIN, and no flag to that of MsgId::PIN. If the catalogue has
    // no text either, the label stays empty.
    if (pinLabel_.empty()) {
        pinLabel_ = resolveMsg(Msg::forId(fallback)).getText().value_or("");
    }
    // labelParams reads pinLabel_, so the message can be built only after the label is settled.
    pageMessage_ = Msg::forId(MsgId::CardChangePin, labelParams());
    startCardFlow(pageMessage_, ButtonType::Next,
                  makeModeStep(&ChangePinCardMain::checkPinChangeSupport), 0);
}

void ChangePinCardMain::checkPinChangeSupport()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        const SecurityApi::RaiseSite site(kSource);
        // The two PINs have separate support queries, and the exception's number tells them apart:
        // 1 for the signature PIN, 0 for the card PIN.
        if (hasModeFlag("ChangeSignaturePin")) {
            if (!box->isDigitalPinChangeSupported()) {
                throw PinChangeNotSupportedException(
                    "Changing signature pin not supported by medium", 1, site.line(), site.file());
            }
        } else if (!box->isPinChangeSupported()) {
            throw PinChangeNotSupportedException("Changing card pin not supported by medium", 0,
                                                 site.line(), site.file());
        }
        invokeAction(makeModeStep(&ChangePinCardMain::changePin));
    });
}

void ChangePinCardMain::changePin()
{
    guarded([this] {
        if (hasModeFlag("ChangeSignaturePin")) {
            changeSignaturePin(makeModeStep(&ChangePinCardMain::finishPinChange));
            return;
        }
        const BoxPtr box = getCardSecurityBox();
        // Both conditions are needed: a card with an initial PIN that is not a BDB card goes
        // straight to the normal change below.
        if (box->isPinInitial() && box->isBdbCard()) {
            startTransportPinChange(makeModeStep(&ChangePinCardMain::afterTransportPinChange));
            return;
        }
        changeCardPin(makeModeStep(&ChangePinCardMain::finishPinChange));
    });
}

void ChangePinCardMain::afterTransportPinChange()
{
    guarded([this] {
        // On a PIN pad the user is sent through changePin again. Once the box no longer reports an
        // initial PIN, that call takes the normal change and ends in finishPinChange. Without a
        // PIN pad the transport-PIN change completes the task.
        if (readerHasPinPad()) {
            displayPage(Msg::forId(MsgId::CardChangePinAgainOnCardReader, labelParams()),
                        std::nullopt, std::nullopt, GuiString(), ButtonType::Next,
                        makeModeStep(&ChangePinCardMain::changePin), std::nullopt,
                        GuiButtonCallbackPtr(), 0);
            return;
        }
        displayWithButton(Msg::forId(MsgId::PinChangeSuccessfull, labelParams()), std::nullopt,
                          ButtonType::Ok, makeModeStep(&ChangePinCardMain::finishPinChange));
    });
}

// Reads the reader class from the box before returnSuccess, so that it is among the outputs when
// the run is reported as done.
void ChangePinCardMain::finishPinChange()
{
    (*getOutputParameters())[OutputField::CardReaderClass] =
        getCardSecurityBox()->getCardReaderClass().toString();
    returnSuccess(Msg::forId(MsgId::PinChangeSuccessfull, labelParams()),
                  Msg::forId(MsgId::Quitting));
}

} // namespace ZeroradaRudazazUdozar
