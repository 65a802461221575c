/*
 * Runs the card change as a chain of steps, each a member function wrapped by step() and handed to
 * a page button, a card dialog or invokeAction. Control passes from the old card (checkOldCard to
 * readOldCardData) to the new one (requestNewCard to setUpNewCard) and back to the old one
 * (requestOldCardAgain to finishCardChange). The box answers for the card now in the reader, so
 * whatever a later phase needs from another card has to be kept in members. readOldCardData fills
 * the old card's data and key numbers, setUpNewCard the new card's keys and id, and
 * finishCardChange relies on both having run.
 */
#include "CardModes/ChangeCardCardMain.h"

#include "CardModes/CardModeSupport.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "Signing/SignProcessor.h"

#include <string>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/ChangeCardCardMain"};

// The highest key version the card's user-key information holds (three
// decimal digits).
constexpr int32_t kMaxUserKeyVersion = 999;

} // namespace

ChangeCardCardMain::ChangeCardCardMain(
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger)
    : OperativeCardMain(std::move(securityBoxFactory), std::move(inputParameters),
                        std::move(logger))
{
}

ChangeCardCardMain::~ChangeCardCardMain() = default;

// Binds a member function to this object as a callback; this is how one step names its successor.
GuiButtonCallbackPtr ChangeCardCardMain::step(ChangeStep member)
{
    return TemplateGuiButtonCallback<ChangeCardCardMain>::create(this, member);
}

// Shows one catalogue message without a second, short message; next runs when the button is
// pressed.
void ChangeCardCardMain::showCardPage(int32_t messageId, ButtonType type,
                                      const GuiButtonCallbackPtr& next)
{
    displayWithButton(Msg::forId(messageId), std::nullopt, type, next);
}

void ChangeCardCardMain::startMode()
{
    guarded([this] {
        // The three values are not used here. Asking for them now makes a missing parameter fail
        // before the user is asked for a card.
        getRequiredParameter("CountryCode");
        getRequiredParameter("BankCode");
        getRequiredParameter("BankSignature");
        // Set before the card flow starts, because the later steps show this same message above
        // their own status text.
        pageMessage_ = Msg::forId(MsgId::CardChangeCard);
        startCardFlow(pageMessage_, ButtonType::Next, step(&ChangeCardCardMain::checkOldCard), 0);
    });
}

void ChangeCardCardMain::checkOldCard()
{
    guarded([this] {
        const BoxPtr box = getCardSecurityBox();
        // A DES card ends this step with an exception, whereas a card with a certificate gets a
        // Retry page that restarts the card flow, so the user can insert another one.
        if (box->isDesMedium()) {
            const SecurityApi::RaiseSite site(kSource);
            throw SecurityApi::SelectCardApplicationException(
                "DES cards not supported when changing cards", 0, site.line(), site.file());
        }
        if (box->hasUserSignKeyCertificate()) {
            showCardPage(MsgId::ErrorCardCertificatesNotSupportedForCardChange, ButtonType::Retry,
                         makeCardStep(&CardMain::restartCardFlow));
            return;
        }
        // The PIN is requested after both checks, so an unsuitable card is turned away without a
        // PIN entry.
        requestCardPin(pageMessage_, step(&ChangeCardCardMain::onOldCardPinVerified),
                       ButtonType::Sign);
    });
}

void ChangeCardCardMain::onOldCardPinVerified()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        selectBankingAccountForSigning(step(&ChangeCardCardMain::prepareOldCard));
    });
}

void ChangeCardCardMain::prepareOldCard()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        // The order matters: the account data is applied last, so an exception from the bank key
        // update, the parameter check or the signature check leaves applyNewAccountData uncalled.
        updateBankKeysIfNeeded();
        requireBankSignKeyParameters();
        verifyBankSignatureOnCard();
        applyNewAccountData();
        invokeAction(step(&ChangeCardCardMain::readOldCardData));
    });
}

void ChangeCardCardMain::readOldCardData()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        Logger& logger = *getLogger();
        logger.info("Reading all bank data from old chipcard");
        const BoxPtr box = getCardSecurityBox();
        // This step follows prepareOldCard, so the account and bank keys are read as that step
        // left them, not as the card first held them.
        oldCardData_.account = box->getSelectedBankAccount();
        oldCardData_.mediaId = box->getMediaId();
        oldCardData_.cardType = box->getCardType();
        oldCardData_.bankSignKey = box->getBankSignKey();
        try {
            oldCardData_.bankCiphKey = box->getBankCiphKey();
        } catch (const SecurityApi::BaseException& e) {
            // The missing key is recognised by the exception's name. It is tolerated on a SECCOS
            // card alone; on another card, or with another error, the exception goes on and the
            // change stops before the new card is requested.
            if (e.getName() != "BankKeysNotFoundException") {
                throw;
            }
            if (!box->isSeccosCard()) {
                logger.error("Bank cipher key not available");
                throw;
            }
            logger.info("Bank cipher key not available");
            // An empty key stands for "none". setUpNewCard tests exponent and modulus and then
            // leaves the new card's bank cipher key alone.
            oldCardData_.bankCiphKey = SecurityApi::PublicKeyRSA();
        }
        oldUserSignKeyNumber_ = box->getUserSignKeyNumber();
        oldUserSignKeyVersion_ = box->getUserSignKeyVersion();
        oldUserCiphKeyNumber_ = box->getUserCiphKeyNumber();
        oldUserCiphKeyVersion_ = box->getUserCiphKeyVersion();
        if (box->supportsDigitalSignature()) {
            oldUserDigSignKeyNumber_ = box->getUserDigSignKeyNumber();
            oldUserDigSignKeyVersion_ = box->getUserDigSignKeyVersion();
        } else {
            // Without a digital signature key the signing key's number and version stand in, so
            // updateUserKeyInfo gets three usable pairs. With signing key version 7, the digital
            // signature version is also 7 here and 8 on the new card.
            oldUserDigSignKeyNumber_ = oldUserSignKeyNumber_;
            oldUserDigSignKeyVersion_ = oldUserSignKeyVersion_;
        }
        // The new card gets every version one higher; one that would not
        // fit is refused now, before the new card is asked for, rather than
        // half-way through writing it.
        for (const int32_t version :
             {oldUserSignKeyVersion_, oldUserCiphKeyVersion_, oldUserDigSignKeyVersion_}) {
            // The limit applies to the old version, before one is added: 998 passes and becomes
            // 999, while 999 is refused because 1000 would need four digits.
            if (version >= kMaxUserKeyVersion) {
                SecurityApi::raise<SecurityApi::ParameterException>(
                    kSource, "User key version " + std::to_string(version) +
                                 " of the old chipcard cannot be raised for the new chipcard.");
            }
        }
        invokeAction(step(&ChangeCardCardMain::requestNewCard));
    });
}

void ChangeCardCardMain::requestNewCard()
{
    // From here on a retry returns to this prompt, not to the start. The old card's data is
    // already in the members and need not be read again.
    setRetryCallback(step(&ChangeCardCardMain::requestNewCard));
    getLogger()->info("New chipcard requested");
    showCardPage(MsgId::CardPleaseInsertNewChipcard, ButtonType::Next,
                 step(&ChangeCardCardMain::checkNewCard));
}

// Both phases that follow a card swap call this before they compare medium ids, since the
// comparison must see the card inserted now.
void ChangeCardCardMain::connectInsertedCard()
{
    display(pageMessage_, Msg::forId(MsgId::CardIdentifyMedium));
    // An error page before has dropped the box with its reader.
    if (!createdSecurityBox()) {
        createSecurityBox();
    }
    // A box kept from the previous step was last used with the other card, so it is started anew
    // even if it already existed.
    reinitChipcard();
}

void ChangeCardCardMain::checkNewCard()
{
    guarded([this] {
        connectInsertedCard();
        const BoxPtr box = getCardSecurityBox();
        // An equal medium id means the old card is still in the reader. This is tested before the
        // type, because the old card would pass the type check and then be overwritten as if it
        // were the new one.
        if (box->getMediaId() == oldCardData_.mediaId) {
            getLogger()->error("Chipcard not changed");
            showCardPage(MsgId::ErrorCardWrongChipcardPleaseInsertNewChipcard, ButtonType::Retry,
                         step(&ChangeCardCardMain::requestNewCard));
            return;
        }
        // The type names must match exactly, as the old card's key numbers and keys are written to
        // the new card unchanged in layout.
        if (box->getCardType() != oldCardData_.cardType) {
            getLogger()->error("Chipcard of wrong type inserted");
            showCardPage(MsgId::ErrorCardWrongChipcardPleaseInsertNewChipcardOfSameType,
                         ButtonType::Retry, step(&ChangeCardCardMain::requestNewCard));
            return;
        }
        if (box->hasUserSignKeyCertificate()) {
            showCardPage(MsgId::ErrorCardCertificatesNotSupportedForCardChange, ButtonType::Retry,
                         step(&ChangeCardCardMain::requestNewCard));
            return;
        }
        // A new card may still carry its initial PIN, which has to be replaced first; otherwise
        // the ordinary PIN entry is enough. Both ways continue in onNewCardPinVerified.
        if (box->isPinInitial()) {
            startTransportPinChange(step(&ChangeCardCardMain::onNewCardPinVerified));
        } else {
            requestCardPin(pageMessage_, step(&ChangeCardCardMain::onNewCardPinVerified),
                           ButtonType::Sign);
        }
    });
}

void ChangeCardCardMain::onNewCardPinVerified()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        // The old card went through selectBankingAccountForSigning; the new card gets an account
        // choice instead, before setUpNewCard writes to it.
        offerBankingAccountChoice(step(&ChangeCardCardMain::setUpNewCard));
    });
}

void ChangeCardCardMain::setUpNewCard()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardSettingUpMedium));
        getLogger()->info("Setting up new chipcard");
        const BoxPtr box = getCardSecurityBox();
        const SecurityApi::BankingAccount& old = oldCardData_.account;
        // The old bank reference is not among the values passed. It is a position on the old card,
        // and finishCardChange uses it there to find the account again.
        box->updateBankAccount(old.getUserId(), old.getCustSysId(), old.getCommunicationAddress(),
                               old.getCommunicationAddressAddOn(), old.getCommunicationService(),
                               old.getCustomerIds());
        const bool digital = box->supportsDigitalSignature();
        // The results are dropped. If one of these reads throws, the user keys have not been
        // deactivated and no key information has been written, though the account data above has.
        box->getPublicUserSignKey();
        box->getPublicUserCiphKey();
        if (digital) {
            box->getPublicUserDigSignKey();
        }
        box->deactivateUserKeys();
        // A card drops the stored hash value of its bank keys when its
        // user-key information is written, so the bank keys come after it.
        box->updateUserKeyInfo(oldUserSignKeyNumber_, oldUserSignKeyVersion_ + 1,
                               oldUserCiphKeyNumber_, oldUserCiphKeyVersion_ + 1,
                               oldUserDigSignKeyNumber_, oldUserDigSignKeyVersion_ + 1);
        box->setBankSignKey(oldCardData_.bankSignKey);
        box->activateBankSignKey();
        const SecurityApi::PublicKeyRSA& ciph = oldCardData_.bankCiphKey;
        // Both parts must be present. An old card without a bank cipher key left an empty one in
        // oldCardData_, and then neither the write nor the activation takes place.
        if (!ciph.getExponent().empty() && !ciph.getModulus().empty()) {
            box->setBankCiphKey(ciph);
            box->activateBankCiphKey();
        }
        // Kept in members because the box will belong to the old card again when finishCardChange
        // reports the new card's id and keys.
        newMediaId_ = box->getMediaId();
        newUserSignKey_ = box->getPublicUserSignKey();
        newUserCiphKey_ = box->getPublicUserCiphKey();
        // Without digital signature support newUserDigSignKey_ stays empty and is passed on that
        // way in finishCardChange.
        if (digital) {
            newUserDigSignKey_ = box->getPublicUserDigSignKey();
        }
        // The user keys were deactivated above, so this comes after the last key write. Without
        // the mode flag, nothing here activates them again.
        CardModeSupport::activateUserKeysWhenAsked(*getInputParameters(), *box);
        invokeAction(step(&ChangeCardCardMain::requestOldCardAgain));
    });
}

void ChangeCardCardMain::requestOldCardAgain()
{
    // The retry target moves on once the new card is written. A later error then leads back to
    // this prompt, and the new card is not set up a second time with its keys and versions.
    setRetryCallback(step(&ChangeCardCardMain::requestOldCardAgain));
    getLogger()->info("Old chipcard requested");
    showCardPage(MsgId::CardPleaseInsertOldChipcardAgain, ButtonType::Next,
                 step(&ChangeCardCardMain::checkOldCardAgain));
}

void ChangeCardCardMain::checkOldCardAgain()
{
    guarded([this] {
        connectInsertedCard();
        // Another card, including the new one left in the reader, leads back to the prompt. The
        // old card is needed because its keys are the ones the bank already knows.
        if (getCardSecurityBox()->getMediaId() != oldCardData_.mediaId) {
            getLogger()->error("Old chipcard expected, another chipcard inserted");
            showCardPage(MsgId::ErrorCardWrongChipcardPleaseInsertOldChipcardAgain,
                         ButtonType::Retry, step(&ChangeCardCardMain::requestOldCardAgain));
            return;
        }
        // The card was out of the reader in between, so its PIN is asked for again before
        // finishCardChange uses it.
        requestCardPin(pageMessage_, step(&ChangeCardCardMain::finishCardChange), ButtonType::Sign);
    });
}

// The box now stands for the old card, so the values read from it below describe that card; what
// concerns the new card comes from the members set in setUpNewCard.
void ChangeCardCardMain::finishCardChange()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::CardReadingMediumData));
        const BoxPtr box = getCardSecurityBox();
        // Positions count from 0, bank references from 1.
        box->selectBankAccount(static_cast<int32_t>(oldCardData_.account.getBankReference()) - 1);
        const Msg done = Msg::forId(MsgId::CardMediumInitialisedSuccessfully);
        display(done, Msg::forId(MsgId::SigningOrder));
        // The first call takes the old card's own user keys from the box; the second adds the new
        // card's keys, passed in explicitly since the box cannot supply them at this point.
        SignProcessor::addUserKeysFromSecurityBox(getLogger(), getInputParameters(),
                                                  getOutputParameters(), box, false, false);
        SignProcessor::addNewUserKeysToOutputParameters(getLogger(), getInputParameters(),
                                                        getOutputParameters(), box, newUserSignKey_,
                                                        newUserCiphKey_, newUserDigSignKey_);
        OutputParameters& out = *getOutputParameters();
        out[OutputField::UserID] = box->getUserId();
        out[OutputField::CID] = box->getMediaId();
        // CID and NewCID form a pair: the first is read from the old card in the reader, the
        // second was saved while the new card was there.
        out[OutputField::NewCID] = newMediaId_;
        out[OutputField::SecurityMethod] = box->getSecurityMethodName();
        out.setSignatureKeyType(1);
        out[OutputField::SignatureMethod] = box->getSignatureTypeName();
        out[OutputField::CardType] = box->getCardType();
        out[OutputField::SignatureID] = std::to_string(box->getSignatureCounter());
        out[OutputField::UserSignKeyNumber] = std::to_string(box->getUserSignKeyNumber());
        out[OutputField::UserSignKeyVersion] = std::to_string(box->getUserSignKeyVersion());
        out[OutputField::CardReaderClass] = box->getCardReaderClass().toString();
        if (box->isSecoderCardReader()) {
            out[OutputField::SecoderCharsPerDisplayLine] =
                std::to_string(box->getSecoderCharsPerLine());
        }
        returnSuccess(done, Msg::forId(MsgId::SendingData));
    });
}

} // namespace ZeroradaRudazazUdozar
