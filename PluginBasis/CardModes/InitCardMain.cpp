/*
 * Sets up a card in a chain of steps in which each step names its successor as a callback. From
 * start the path runs through checkParameters, the card flow, askCardPin, readCardData and the
 * account choice to setUpCard, which writes the data and returns the result. The steps keep no
 * fields in this type: they share the parameters, the box and the retry callback held by the base
 * class. Because setUpCard relies on the card and PIN steps before it, it must not be entered
 * directly.
 */
#include "CardModes/InitCardMain.h"

#include "CardModes/CardModeSupport.h"
#include "Common/Exceptions/BaseException.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "ModeSteps/BankCertificates.h"
#include "ModeSteps/InitParameters.h"
#include "ModeSteps/MessageBuilders.h"

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/InitCardMain"};

} // namespace

InitCardMain::InitCardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                           SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                           SecurityApi::HeapObjectPtr<Logger> logger)
    : CardMain(std::move(securityBoxFactory), std::move(inputParameters), std::move(logger))
{
}

InitCardMain::~InitCardMain() = default;

GuiButtonCallbackPtr InitCardMain::step(InitStep member)
{
    return TemplateGuiButtonCallback<InitCardMain>::create(this, member);
}

Msg InitCardMain::pageMessage(int32_t messageId)
{
    const InputParameters& input = *getInputParameters();
    const Optional<Msg> detail = makeDetailInfoMsg(
        input.get("CountryCode"), input.get("BankCode"), input.get("UserID"),
        getUserIdLabel().getText().value_or(""), hasModeFlag("HideBankInformation"));
    // makeDetailInfoMsg may yield no message; the page then gets an empty detail text instead of
    // reading an empty Optional.
    const std::string text = detail ? resolveMsg(detail).getText().value_or("") : std::string();
    return Msg::forId(messageId, MsgParams().detailInfo(text));
}

void InitCardMain::start()
{
    guarded([this] {
        // Every retry starts again with the parameters and the insert-card
        // page, on a fresh card connection.
        setRetryCallback(step(&InitCardMain::start));
        releaseSecurityBoxLocked();
        checkParameters();
    });
}

void InitCardMain::finish()
{
    guarded([this] {
        releaseSecurityBoxLocked();
        logOutputParameters();
    });
}

void InitCardMain::checkParameters()
{
    guarded([this] {
        // The parameter check is handed over as a callable rather than called here, and it comes
        // before the card flow, so an exception from it ends this step before the insert-card
        // page.
        BankCertificates::readBankKeys([this] { checkInitParameters(*this); }, kSource);
        startCardFlow(pageMessage(MsgId::CardInitCard), ButtonType::Next,
                      step(&InitCardMain::askCardPin), 0);
        // The card flow arms its own retry; this type starts over instead.
        setRetryCallback(step(&InitCardMain::start));
    });
}

void InitCardMain::askCardPin()
{
    guarded([this] {
        requestCardPin(pageMessage(MsgId::CardInitCard), step(&InitCardMain::readCardData),
                       ButtonType::Sign);
    });
}

void InitCardMain::readCardData()
{
    guarded([this] {
        displayStatus(Msg::forId(MsgId::CardReadingMediumData),
                      pageMessage(MsgId::CardInitCardInProgress));
        offerBankingAccountChoice(step(&InitCardMain::setUpCard));
    });
}

void InitCardMain::setUpCard()
{
    guarded([this] {
        // Built once, because the same text stays on the page while the card is written and goes
        // into returnSuccess at the end.
        const Msg progress = pageMessage(MsgId::CardInitCardInProgress);
        displayStatus(Msg::forId(MsgId::CardSettingUpMedium), progress);
        const BoxPtr box = getCardSecurityBox();
        writeInitDataToMedium(*this, box, InitMediumVariant::ChipCard);
        OutputParameters& out = *getOutputParameters();
        CardModeSupport::writeCardIdentity(*box, out);
        // User keys are activated after the init data is on the medium, and just when the page
        // sets this mode flag.
        if (hasModeFlag("ActivateUserKeys")) {
            box->activateUserKeys();
        }
        returnSuccess(progress, Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
