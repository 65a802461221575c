/*
 * Owns the card security box of a run: makes it from the page's parameters, starts the card, reads
 * the PIN labels and drops the box again. createSecurityBox discards any old box, builds a new
 * one, searches the reader and ends in initChipcard; later calls to getCardSecurityBox reuse the
 * started card. securityBox_ and chipcardInitialized_ are the shared state, and the flag may be
 * true only while a box exists. Where both locks are taken, the card monitor comes first and
 * boxGuard_ second, and abort relies on boxGuard_ alone.
 */
#include "CardMain/CardMain.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/Callback.h"
#include "Common/Threads/MutexLock.h"
#include "Common/Values/KeyState.h"
#include "Core/PinRegexMismatchException.h"
#include "Core/SecurityMethod.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "Dialog/TemplateStatusCallback.h"
#include "SecurityBox/CidChecker.h"

#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/CardMain"};

// The cast gives null for a factory of another kind. Raising here, inside the constructor's
// initialiser list, means no CardMain comes to exist with an empty cardFactory_, which later code
// dereferences unchecked.
SecurityApi::HeapObjectPtr<CardSecurityBoxFactory>
cardFactoryOf(const SecurityApi::HeapObjectPtr<SecurityBoxFactory>& factory)
{
    SecurityApi::HeapObjectPtr<CardSecurityBoxFactory> card =
        factory.cast<CardSecurityBoxFactory>();
    if (!card) {
        SecurityApi::raise<SecurityApi::ParameterException>(
            kSource, "A chip-card mode needs a chip-card security box factory.");
    }
    return card;
}

std::string decodedParameter(const InputParameters& input, std::string_view name)
{
    return Tools::base64Decode(input.get(name));
}

// An empty pattern means the page sets no rule. The exception carries pinKind (0 card PIN, 1
// signature PIN), and its text names the pattern but not the PIN.
void checkPinPattern(const InputParameters& input, std::string_view parameter,
                     const SecurityApi::ByteArray& newPin, int32_t pinKind,
                     const std::string& prefix)
{
    const std::string pattern = input.get(parameter);
    if (pattern.empty()) {
        return;
    }
    // Matched where the PIN lies: no copy of it outlives the check unwiped.
    const std::string_view pin(reinterpret_cast<const char*>(newPin.get()), newPin.size());
    if (!Tools::regexMatch(pattern, pin)) {
        const SecurityApi::RaiseSite site(kSource);
        throw PinRegexMismatchException(prefix + pattern, pinKind, site.line(), site.file());
    }
}

} // namespace

// securityBoxFactory is copied to the base, not moved like the other two arguments, because the
// initialiser of cardFactory_ reads it again afterwards.
CardMain::CardMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                   SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                   SecurityApi::HeapObjectPtr<Logger> logger)
    : PluginMain(securityBoxFactory, std::move(inputParameters), std::move(logger)),
      cardMonitor_(SecurityApi::Mutex::create()), cardFactory_(cardFactoryOf(securityBoxFactory))
{
    notepadDisabled_ =
        isMode("info") || hasModeFlag("NoEfNotepadOnCard") || hasModeFlag("NoBankKeysOnMedium");
    enteredPin_.setSensitive();
}

CardMain::~CardMain()
{
    // Destructors are noexcept by default, so an exception that got out of here would end the
    // process. The PIN is wiped outside the try block and therefore also after a failed discard.
    try {
        discardSecurityBox();
    } catch (...) {
        // The run is over; a reader that cannot be left changes nothing.
    }
    wipeEnteredPin();
}

GuiButtonCallbackPtr CardMain::makeCardStep(Step step)
{
    return TemplateGuiButtonCallback<CardMain>::create(this, step);
}

// Hands out a pointer that shares ownership, so the caller can go on using the box even if another
// thread's setBox drops it meanwhile.
CardMain::BoxPtr CardMain::createdSecurityBox() const
{
    const std::lock_guard<std::mutex> guard(boxGuard_);
    return securityBox_;
}

// Callers hold the card monitor. boxGuard_ covers just the two pointer moves, so abort on another
// thread waits no longer than that.
void CardMain::setBox(BoxPtr box)
{
    BoxPtr old;
    {
        const std::lock_guard<std::mutex> guard(boxGuard_);
        old = std::move(securityBox_);
        securityBox_ = std::move(box);
    }
    // The old box is released outside the guard: its destructor may leave
    // the reader.
    old = nullptr;
}

void CardMain::wipeEnteredPin()
{
    enteredPin_.clear();
    // Marked again after clear, as in the constructor, so that the next PIN typed is held in a
    // marked array too.
    enteredPin_.setSensitive();
}

// --- mode tests ---

bool CardMain::isSilentInfoMode() const
{
    // Without this flag the answer is no in every mode. The mode "chiptan" counts as an info mode
    // only together with "ChipTanInfo".
    if (!hasModeFlag("HidePluginInInfoMode")) {
        return false;
    }
    return isMode("info") || (isMode("chiptan") && hasModeFlag("ChipTanInfo"));
}

bool CardMain::isPukUnlockSuppressed() const
{
    return hasModeFlag("SuppressBlockedCardUnlockWithPuk");
}

// --- the box ---

bool CardMain::isSecurityBoxReady()
{
    // The NPAPI registry asks from the browser's thread.
    const BoxPtr box = createdSecurityBox();
    return box && box->isMediumInitialized();
}

void CardMain::releaseSecurityBox()
{
    const SecurityApi::MutexLock lock(cardMonitor_);
    if (securityBox_) {
        securityBox_->releaseCardReader();
    }
    setBox(nullptr);
    // Must go back together with the box: with the flag still set, getCardSecurityBox would return
    // a null box and uninitChipcard would dereference it.
    chipcardInitialized_ = false;
}

// Does nothing without a box, so the destructor, cleanup and createSecurityBox may each call it
// whatever happened before.
void CardMain::discardSecurityBox()
{
    const SecurityApi::MutexLock lock(cardMonitor_);
    if (!securityBox_) {
        return;
    }
    securityBox_->deselectCardReader();
    setBox(nullptr);
    chipcardInitialized_ = false;
}

void CardMain::abort()
{
    // Not under the card monitor: a search holds it through every reader
    // and card wait, and the host's window thread must not wait for that.
    // The box's abort takes no lock and ends the wait it finds.
    const BoxPtr box = createdSecurityBox();
    if (box) {
        box->abortCardReader();
    }
}

void CardMain::cleanup()
{
    try {
        discardSecurityBox();
    } catch (...) {
        // An error page follows; a reader that cannot be left must not
        // hide it.
    }
}

bool CardMain::readerHasPinPad()
{
    // Read without boxGuard_, as in the other steps: the thread that runs the steps is also the
    // one that replaces the box.
    return securityBox_ && securityBox_->hasPinPad();
}

void CardMain::createSecurityBox()
{
    // Held until the card has started. discardSecurityBox takes the same monitor again, so it has
    // to allow re-entry by its owner.
    const SecurityApi::MutexLock lock(cardMonitor_);
    discardSecurityBox();

    // Each flag adds its own bit, so combinations stay distinct: the first two together give 2 + 4
    // = 6, all four give 15.
    int32_t terminalCodeFlags = 0;
    if (hasModeFlag("TryNonStandardTerminalCode")) {
        terminalCodeFlags += 2;
    }
    if (hasModeFlag("TryNonStandardTerminalCodeFirst")) {
        terminalCodeFlags += 4;
    }
    if (hasModeFlag("DoNotTryStandardTerminalCode")) {
        terminalCodeFlags += 1;
    }
    if (hasModeFlag("SetNonStandardTerminalCodeForInitialCard")) {
        terminalCodeFlags += 8;
    }

    const InputParameters& input = *getInputParameters();
    const std::string readerClass = input.get("MinimalCardReaderClass");
    // "2", "3" and "S" become 1, 2 and 3. Everything else, an empty value or a small "s" included,
    // leaves 0, as the comparison is exact.
    int32_t minimalReaderClass = 0;
    if (readerClass == "2") {
        minimalReaderClass = 1;
    } else if (readerClass == "3") {
        minimalReaderClass = 2;
    } else if (readerClass == "S") {
        minimalReaderClass = 3;
    }

    const std::string methodText = Tools::trim(input.get("SecurityMethod"));
    Optional<SecurityMethod> securityMethod;
    if (!methodText.empty()) {
        securityMethod = cardFactory_->parseSecurityMethod(methodText);
    }
    // The flag alone is not enough: a named method must be an EBICS one, and without a named
    // method the factory must support digital signatures. Otherwise the box is made for
    // authentication signatures.
    const bool a00x = hasModeFlag("CreateA00xSignature") &&
                      ((methodText.empty() && cardFactory_->supportsDigitalSignature()) ||
                       (!methodText.empty() && SecurityMethod::isEbicsSecurityMethod(methodText)));

    logInfo(std::string("NotepadUsage: ") + (notepadDisabled_ ? "NO" : "YES"));

    // One callback for every box of the run: a step may still hold a box
    // that was dropped, and the box holds a plain pointer to it.
    if (!guiEventCallback_) {
        guiEventCallback_ =
            TemplateStatusCallback<CardMain>::create(this, &CardMain::onSecurityBoxGuiEvent);
    }
    // Only the CID is upper-cased. The regular expression is passed as written, since a change of
    // case would alter its meaning, as with \d and \D.
    const auto cidChecker = SecurityApi::makeHeapObject<CidChecker>(
        Tools::toUpper(input.get("CID")), input.get("CIDRegex"));
    // The box is stored before the reader search begins, so that abort can find it and cancel the
    // wait. If a later step throws, the box stays stored with chipcardInitialized_ false until it
    // is discarded or released.
    setBox(cardFactory_->createSecurityBox(
        securityMethod, a00x ? SignatureKindDigital : SignatureKindAuthentication,
        notepadDisabled_ ? 1 : 0, cidChecker, getInputParameters(), guiEventCallback_.get(),
        getLogger(), input.get("CardTypes"), minimalReaderClass, 2, terminalCodeFlags));

    securityBox_->setCardReaderShared(isCardReaderShared());
    securityBox_->initCardReader(SecurityApi::makeCallback<CardMain, CardInitAccessStatus>(
        this, &CardMain::onCardInitAccessStatus));
    updateStatus(Msg::forId(MsgId::CardIdentifyMedium));
    initChipcard();
}

void CardMain::onCardInitAccessStatus(CardInitAccessStatus status)
{
    if (status == CardInitAccessInitCardTerminal) {
        updateStatus(Msg::forId(MsgId::CardInitCardTerminal));
    } else if (status == CardInitAccessIdentifyMedium) {
        updateStatus(Msg::forId(MsgId::CardIdentifyMedium));
    }
}

CardMain::BoxPtr CardMain::getCardSecurityBox()
{
    if (chipcardInitialized_) {
        return securityBox_;
    }
    return initChipcard();
}

CardMain::BoxPtr CardMain::initChipcard()
{
    if (chipcardInitialized_) {
        return securityBox_;
    }
    // The box is not created on demand here; createSecurityBox has to come first.
    if (!securityBox_) {
        SecurityApi::raise<SecurityApi::ParameterException>(
            kSource, "The card security box has not been created.");
    }
    logInfo("Initializing chipcard");
    const InputParameters& input = *getInputParameters();
    BaseSecurityBox& box = *securityBox_;

    // Each label comes Base64-encoded from the page; an empty one is replaced by the catalogue's
    // text. For the card PIN that text depends on whether the card also has a digital PIN.
    cardPinLabel_ = decodedParameter(input, "CardPinLabel");
    if (cardPinLabel_.empty()) {
        const int32_t id = box.hasDigitalPin() ? MsgId::CardPIN : MsgId::PIN;
        cardPinLabel_ = resolveMsg(Msg::forId(id)).getText().value_or("");
    }
    signaturePinLabel_ = decodedParameter(input, "SignaturePinLabel");
    if (signaturePinLabel_.empty()) {
        signaturePinLabel_ = resolveMsg(Msg::forId(MsgId::SignaturePIN)).getText().value_or("");
    }
    tanPinLabel_ = decodedParameter(input, "TanPinLabel");
    if (tanPinLabel_.empty()) {
        tanPinLabel_ = resolveMsg(Msg::forId(MsgId::TanPIN)).getText().value_or("");
    }
    // Set only once all three labels stand, so an exception while they are read leaves the flag
    // false and the next call starts over.
    chipcardInitialized_ = true;
    digitalPinPresent_ = box.hasDigitalPin();

    // The order matters: the position in this array selects the setter in the loop below.
    static constexpr std::string_view kPrompts[] = {"SecoderCardPinMessageIndex",
                                                    "SecoderSignaturePinMessageIndex",
                                                    "SecoderTanPinMessageIndex"};
    if (cardFactory_->isSecoder() && box.isSecoder2Supported() &&
        (hasInputParameter(kPrompts[0]) || hasInputParameter(kPrompts[1]) ||
         hasInputParameter(kPrompts[2]))) {
        for (size_t i = 0; i < 3; ++i) {
            if (!hasInputParameter(kPrompts[i])) {
                continue;
            }
            const SecurityApi::ByteArray bytes = Tools::hexToByteArray(input.get(kPrompts[i]));
            if (bytes.empty()) {
                continue;
            }
            // Only the first byte counts: "0A1B" gives the index 10. A value that decodes to
            // nothing was skipped above, which keeps at(0) in range.
            const uint8_t index = bytes.at(0);
            if (i == 0) {
                box.setSecoderCardPinMessageIndex(index);
            } else if (i == 1) {
                box.setSecoderSignaturePinMessageIndex(index);
            } else {
                box.setSecoderTanPinMessageIndex(index);
            }
        }
    }
    return securityBox_;
}

void CardMain::uninitChipcard()
{
    if (!chipcardInitialized_) {
        return;
    }
    logInfo("Uninitializing chipcard");
    // Cleared before the medium is released, so the card counts as not started even if the release
    // throws. The box itself stays, and initChipcard can start the card on it again.
    chipcardInitialized_ = false;
    securityBox_->releaseMedium();
}

void CardMain::reinitChipcard()
{
    uninitChipcard();
    initChipcard();
}

// --- reader sharing, bank signature, labels ---

bool CardMain::isCardReaderShared() const
{
    // The configured reader mode wins over the page: "EXCLUSIVE" gives false even with the page's
    // flag set. Case and outer blanks do not matter, and any other value leaves the choice to the
    // flag.
    const std::string value = Tools::toUpper(Tools::trim(getCardReaderMode()));
    if (value == "SHARED") {
        logDebug("CardReaderMode = SHARED (from Registry)");
        return true;
    }
    if (value == "EXCLUSIVE") {
        logDebug("CardReaderMode = EXCLUSIVE (from Registry)");
        return false;
    }
    if (hasModeFlag("UseCardReaderInSharedMode")) {
        logDebug("CardReaderMode = SHARED (from PluginParameters)");
        return true;
    }
    logDebug("CardReaderMode = EXCLUSIVE (default value)");
    return false;
}

void CardMain::verifyBankSignatureOnCard()
{
    const BoxPtr box = getCardSecurityBox();
    const bool requested = box->isSeccosCard() && hasModeFlag("ActivateUserKeys");
    // Comes before the activation below, so that an exception from this check keeps the key from
    // being activated.
    verifyBankSignature(requested ? 1 : 0);
    if (requested && !box->getKeyState().isBankSigningKeyValidated()) {
        box->activateBankSignKey();
    }
}

// Counts differently from pinKind_: here 1 is the card PIN and 2 the signature PIN, there 0 is the
// card PIN. Unknown kinds get the general PIN label.
GuiString CardMain::pinLabelByKind(int32_t kind)
{
    switch (kind) {
    case 1:
        return GuiString(cardPinLabel_);
    case 2:
        return GuiString(signaturePinLabel_);
    case 3:
        return GuiString(tanPinLabel_);
    case 4:
    case 5:
        return GuiString(resolveMsg(Msg::forId(MsgId::Puk)).getText().value_or(""));
    default:
        return GuiString(resolveMsg(Msg::forId(MsgId::PIN)).getText().value_or(""));
    }
}

GuiString CardMain::changedPinLabel() const
{
    return GuiString(pinKind_ == 0 ? cardPinLabel_ : signaturePinLabel_);
}

// Chooses by the same rule as changedPinLabel, 0 for the card PIN and anything else for the
// signature PIN; the two must stay in step, or a dialog would name two different PINs.
MsgParams CardMain::changedPinParams() const
{
    return MsgParams().pinLabel(pinKind_ == 0 ? cardPinLabel_ : signaturePinLabel_);
}

void CardMain::checkNewCardPinRegex(const SecurityApi::ByteArray& newPin) const
{
    checkPinPattern(*getInputParameters(), "NewCardPinRegex", newPin, 0,
                    "Card pin does not match regular expression ");
}

void CardMain::checkNewSignaturePinRegex(const SecurityApi::ByteArray& newPin) const
{
    checkPinPattern(*getInputParameters(), "NewSignaturePinRegex", newPin, 1,
                    "Signature pin does not match regular expression ");
}

} // namespace ZeroradaRudazazUdozar
