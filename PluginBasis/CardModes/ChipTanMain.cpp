/*
 * Obtains a chipTAN from a card in a Secoder and returns it with its counter and raw answer. run
 * checks the parameters and sets up the callbacks, searchCardReaders finds a suitable reader and
 * stores it in secoder_, and computeTan builds the challenge, has the TAN computed and fills the
 * outputs. Mode flags decide which pages wait for a button between these stages and whether the
 * run ends after the reader data. The reader layer reports back through static callbacks that get
 * this object as their context, so callbacks_ must be set up before the search.
 */
#include "CardModes/ChipTanMain.h"

#include "CardMain/SecurityBoxGuiEvent.h"
#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecoderCommandException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Core/CardReaderClassMismatchException.h"
#include "Core/InputParameterChecker.h"
#include "Core/InvalidInputParameterFormatException.h"
#include "Core/LawnVariable.h"
#include "Core/NoActiveReadersFoundException.h"
#include "Core/ParameterNames.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "Dialog/TemplateStatusCallback.h"
#include "ModeSteps/MessageBuilders.h"
#include "PcscReader/PcscCardReaderManager.h"
#include "SeccosCard/ChipTanChallenge.h"
#include "SecurityBox/SecurityApiUtil.h"

#include <optional>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/ChipTanMain"};

// The reader waits for the user's confirmation on the device, and is done.
constexpr int32_t kStatusConfirmOnDevice = 3800010;
constexpr int32_t kStatusConfirmedOnDevice = 3800011;
// The readers' PIN-entry setting: they get PIN-entry mode 2.
constexpr int32_t kPinEntrySetting = 3;
// The status word of a card that the TAN generator does not support.
constexpr uint16_t kMediumNotSupported = 0x6FE1;

// The default argument takes the source line at the place of the call, so the exception points to
// the caller and not to this helper.
[[noreturn]] void
raiseInvalidFormat(const std::string& text,
                   SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    const SecurityApi::RaiseSite site(kSource, where);
    throw InvalidInputParameterFormatException(text, site.line(), site.file());
}

std::string decoded(const InputParameters& input, std::string_view name)
{
    return Tools::base64Decode(input.get(name));
}

// A plain-text copy of the TAN, wiped when it goes.
class WipedText {
public:
    // The length is passed along with the pointer, so the bytes need no terminating zero.
    explicit WipedText(const SecurityApi::ByteArray& bytes)
        : text_(reinterpret_cast<const char*>(bytes.get()), bytes.size())
    {
    }
    // Being in the destructor, the wipe also happens when an exception leaves the block that holds
    // the TAN.
    ~WipedText() { SecurityApi::wipeMemory(text_.data(), text_.size()); }
    // Copying is ruled out so that one object owns the text and its wipe covers it.
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;

    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

// The context must be the ChipTanMain pointer given to the CallBackContainer in run. The cast from
// void* checks nothing, so a pointer to another type would go unnoticed.
ChipTanMain& mainOf(void* context)
{
    return *static_cast<ChipTanMain*>(context);
}

} // namespace

ChipTanMain::ChipTanMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                         SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                         SecurityApi::HeapObjectPtr<Logger> logger)
    : CardMain(std::move(securityBoxFactory), std::move(inputParameters), std::move(logger))
{
    chipTanMode_ = 1;
}

ChipTanMain::~ChipTanMain()
{
    // The Secoder was created with callbacks_, so it is let go before the members are destroyed.
    secoder_.release();
}

GuiButtonCallbackPtr ChipTanMain::step(void (ChipTanMain::*member)())
{
    return TemplateGuiButtonCallback<ChipTanMain>::create(this, member);
}

void ChipTanMain::finish()
{
    logOutputParameters();
}

void ChipTanMain::cleanup()
{
    // The reader is released first, while what the base class cleans up is still in place.
    secoder_.release();
    CardMain::cleanup();
}

// --- start ---

void ChipTanMain::run()
{
    guarded([this] {
        // The parameters are checked before the first page appears and before a reader is touched.
        InputParameterChecker(getInputParameters())
            .checkModeParameters("chiptan", ModeCheckOptions{}, getCardFactory()->protocolFamily);
        pageMessage_ = msgFromString(decoded(*getInputParameters(), "TransactionDescription"));
        display(pageMessage_, std::nullopt);

        // Created ahead of callbacks_, since statusCallback forwards to it and ignores events
        // while it is null.
        statusCallback_ =
            TemplateStatusCallback<CardMain>::create(this, &CardMain::onSecurityBoxGuiEvent);
        callbacks_ = SecurityApi::CallBackContainer(
            this, &ChipTanMain::statusCallback, &ChipTanMain::mediaCallback,
            &ChipTanMain::pinCallback, &ChipTanMain::traceCallback);
        callbacks_.setOwner(this);

        // A retry repeats the reader search, but not the parameter check or the callback setup,
        // which stay valid for the whole run.
        setRetryCallback(step(&ChipTanMain::searchCardReaders));
        // Both flags are needed: ChipTanInfo alone still shows the page that asks for the card.
        const bool silentInfo =
            hasModeFlag(ModeFlag::ChipTanInfo) && hasModeFlag(ModeFlag::HidePluginInInfoMode);
        // One of the three conditions is enough to start the search without waiting for a button.
        if (hasModeFlag(ModeFlag::SkipInsertCardStep) ||
            hasModeFlag(ModeFlag::SkipInitialButtonPress) || silentInfo) {
            searchCardReaders();
            return;
        }
        displayWithButton(pageMessage_, Msg::forId(MsgId::ChipTanPleaseInsertMedium),
                          ButtonType::Next, step(&ChipTanMain::searchCardReaders));
    });
}

// --- the callbacks of the reader layer ---

void ChipTanMain::statusCallback(void* context, int32_t status)
{
    if (context == nullptr) {
        return;
    }
    ChipTanMain& main = mainOf(context);
    if (main.statusCallback_ == nullptr) {
        return;
    }
    // No exception may travel back into the reader layer that made this call, so errors from the
    // page update are logged and end here.
    try {
        // Two status codes are translated into GUI events; other codes pass without effect.
        if (status == kStatusConfirmOnDevice) {
            main.statusCallback_->invoke(GuiEventChipTanConfirmationBegins);
        } else if (status == kStatusConfirmedOnDevice) {
            main.statusCallback_->invoke(GuiEventChipTanConfirmationEnds);
        }
    } catch (const SecurityApi::BaseException& e) {
        main.logError("SecurityBox::secapiStatusCallback: " + e.getMessage());
    } catch (...) {
        main.logError("SecurityBox::secapiStatusCallback : unbekannter Fehler");
    }
}

// Requests for a medium are answered with a fixed 0; the user is asked for the card on the pages
// of this mode instead.
int32_t ChipTanMain::mediaCallback(void* /*context*/, int32_t /*request*/)
{
    return 0;
}

int32_t ChipTanMain::pinCallback(void* /*context*/, int32_t /*request*/,
                                 SecurityApi::CallBackContainer::PinAllocator /*allocate*/,
                                 char** pin)
{
    // No PIN is supplied. The caller's pointer is cleared so that it does not read an unset value,
    // and the allocator stays unused.
    if (pin != nullptr) {
        *pin = nullptr;
    }
    return 0;
}

void ChipTanMain::traceCallback(void* context,
                                const SecurityApi::CallBackContainer::TraceRecord& record)
{
    // A record without a context has no logger to go to and is dropped.
    if (context != nullptr) {
        SecurityApiUtil::logSecurityApiTrace(mainOf(context).getLogger(), record);
    }
}

// --- the reader search ---

void ChipTanMain::onAccessStatus(int32_t status)
{
    // Status 0 stands for opening the reader; another value selects the text for identifying the
    // card.
    display(pageMessage_, Msg::forId(status == 0 ? MsgId::ChipTanInitCardTerminal
                                                 : MsgId::ChipTanIdentifyMedium));
}

void ChipTanMain::searchCardReaders()
{
    guarded([this] {
        display(pageMessage_, Msg::forId(MsgId::ChipTanInitCardTerminal));
        // Returns only when a reader with chipTAN support was found and otherwise throws, so the
        // code below can use secoder_.
        searchReaders();

        display(pageMessage_, Msg::forId(MsgId::ChipTanReadingMediumData));
        if (!secoder_) {
            SecurityApi::raise<SecurityApi::SimpleException>(kSource, "internal error");
        }
        // The reader's data is written before the flags are looked at, so an information run and a
        // TAN run return the same fields.
        OutputParameters& out = *getOutputParameters();
        out[OutputField::SecoderCharsPerDisplayLine] =
            std::to_string(secoder_->getNumberOfCharsPerLine());
        out[OutputField::SecoderInterfaceVersion] = secoder_->getSpecification();
        out[OutputField::SecoderChipTanSupported] =
            secoder_->isChipTanSupported() ? "true" : "false";

        // The order of the tests sets the precedence: ChipTanInfo ends the run even if a skip flag
        // is set, and SkipInitialButtonPress wins over SkipInsertCardStep.
        if (hasModeFlag(ModeFlag::ChipTanInfo)) {
            returnSuccess(std::nullopt, Msg::forId(MsgId::SendingData));
        } else if (hasModeFlag(ModeFlag::SkipInitialButtonPress)) {
            buildHhdChallenge();
        } else if (hasModeFlag(ModeFlag::SkipInsertCardStep)) {
            // With this flag, run left out its page with the Next button, so the user is asked to
            // press it here, after the reader is known. Without flags the button has already been
            // pressed, and the last branch goes straight on.
            displayWithButton(pageMessage_, std::nullopt, ButtonType::Next,
                              step(&ChipTanMain::buildHhdChallenge));
        } else {
            buildHhdChallenge();
        }
    });
}

void ChipTanMain::searchReaders()
{
    const SecurityApi::HeapObjectPtr<SecurityApi::PcscCardReaderManager> manager =
        SecurityApi::PcscCardReaderManager::create(callbacks_, kPinEntrySetting);
    // The manager gets its logger, sharing mode and library path before startEnumeration, so that
    // they apply to the search from its first reader.
    manager->setLogger(getLogger());
    manager->sharedMode = isCardReaderShared();
    manager->libraryPath = getLawnVariable(getLogger());

    logInfo("Searching card readers...");
    // On a retry the Secoder of the last attempt may still be held; it is dropped before the
    // readers are opened anew.
    secoder_.release();

    int32_t tried = 0;
    int32_t found = 0;
    int32_t noCard = 0;
    int32_t blocked = 0;
    onAccessStatus(0);
    manager->startEnumeration();
    // The search stops at the first reader with chipTAN support, so the enumeration order decides
    // between several.
    while (found == 0 && manager->hasNextCardReader()) {
        const SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader =
            manager->getNextCardReader();
        // An empty entry is skipped and does not count as tried.
        if (!reader) {
            continue;
        }
        try {
            onAccessStatus(0);
            logInfo("trying card reader: " + reader->getName() + "...");
            // Counted before the reader is opened, so one that fails with an exception still
            // counts as tried when the final error is chosen.
            ++tried;
            onAccessStatus(1);
            secoder_ = SecurityApi::SecoderBaseApplication::create(reader, callbacks_);
            // A reader without chipTAN also leaves secoder_ set, so success is judged by found and
            // not by secoder_.
            if (secoder_->isChipTanSupported()) {
                ++found;
                logInfo("result: isChipTanSupported=true");
            } else {
                logInfo("result: isChipTanSupported=false");
            }
        } catch (const SecurityApi::BaseException& e) {
            const std::string name = e.getName();
            // A missing card or a blocked reader is noted and the search goes on with the next
            // reader. Another error ends the whole search at once.
            if (name == "InitMediaException" || name == "MissingMediaException") {
                logInfo("result: no card");
                ++noCard;
            } else if (name == "CardReaderCommunicationException") {
                logInfo("result: blocked or not accessible");
                ++blocked;
            } else {
                throw;
            }
        }
    }
    if (found > 0) {
        return;
    }
    const SecurityApi::RaiseSite site(kSource);
    // The most telling cause is reported. If three readers were tried, one blocked, one empty and
    // one without chipTAN, then tried is 3, blocked is 1 and noCard is 1, and the blocked reader
    // wins with code 1.
    if (tried == 0) {
        throw NoActiveReadersFoundException("No card reader could be accessed.", site.line(),
                                            site.file(), 0);
    }
    if (blocked > 0) {
        throw NoActiveReadersFoundException(
            "No card reader could be accessed (blocked readers found).", site.line(), site.file(),
            1);
    }
    if (noCard > 0) {
        throw SecurityApi::InitMediaException("No card inserted", site.line(), site.file());
    }
    // Reached when each reader tried could be opened with its card, but none supports chipTAN.
    throw CardReaderClassMismatchException("Card readers do not fulfilll security requirements.",
                                           site.line(), site.file(), 0);
}

// --- challenge and TAN ---

void ChipTanMain::buildHhdChallenge()
{
    guarded([this] { computeTan(); });
}

void ChipTanMain::computeTan()
{
    if (!secoder_) {
        SecurityApi::raise<SecurityApi::SimpleException>(kSource, "internal error");
    }
    const InputParameters& input = *getInputParameters();
    SecurityApi::ByteArray challenge;
    // A ready-made challenge takes precedence; the version, start code and display data are then
    // not even read.
    if (!input.get(ParamName::HhdChallenge).empty()) {
        challenge = Tools::base64ToByteArray(input.get(ParamName::HhdChallenge));
    } else {
        const std::string versionText = input.get(ParamName::HhdVersion);
        const std::optional<int> version =
            SecurityApi::ChipTanChallenge::parseHhdVersion(versionText);
        // raiseInvalidFormat does not return, so version holds a value when it is dereferenced
        // below.
        if (!version) {
            raiseInvalidFormat("Invalid value for plugin parameter HhdVersion: '" + versionText +
                               "'.");
        }
        // Errors from decoding or building are turned into an input format error, so the caller
        // learns that the parameters are at fault and not the card or reader.
        try {
            challenge = SecurityApi::ChipTanChallenge::build(
                *version, decoded(input, ParamName::HhdStartCode),
                decoded(input, ParamName::HhdDisplayData1),
                decoded(input, ParamName::HhdDisplayData2),
                decoded(input, ParamName::HhdDisplayData3));
        } catch (const SecurityApi::BaseException& e) {
            raiseInvalidFormat("Invalid hhd parameter values for chiptan mode: " + e.getMessage());
        }
    }

    try {
        const SecurityApi::SecoderTransmitHhducAnswer answer = secoder_->computeHhducTAN(challenge);
        display(pageMessage_, Msg::forId(MsgId::ChipTanProcessingUserConfirmation));
        // Lives until the end of the try block, because the confirmation messages below take their
        // text from it.
        const WipedText tan(answer.getTan());
        OutputParameters& out = *getOutputParameters();
        out[OutputField::HhdTan] = tan.text();
        out[OutputField::HhdTanAtc] = answer.getAtc();
        const SecurityApi::ByteArray& raw = answer.getRawAnswer();
        // The raw answer is binary, so it goes out in Base64, while the TAN is put out as plain
        // text.
        out[OutputField::HhdRawAnswer] =
            base64Encode(std::string_view(reinterpret_cast<const char*>(raw.get()), raw.size()));
        // The exchange with the reader is closed before the confirmation page, so it does not stay
        // open while the user reads the TAN.
        secoder_->finalizeHhducTAN(false);
        if (hasModeFlag(ModeFlag::ChipTanConfirmationStep)) {
            // The page shows the TAN; no trace may hold it.
            displayWithButton(
                Msg::forId(MsgId::ChipTanConfirmChipTanLongMessage, MsgParams().tan(tan.text()))
                    .asSecret(),
                Msg::forId(MsgId::ChipTanConfirmChipTanShortMessage, MsgParams().tan(tan.text()))
                    .asSecret(),
                ButtonType::ConfirmChipTan, step(&ChipTanMain::finishStep));
            return;
        }
        // Without the confirmation flag no button is awaited, but the run still ends through
        // finishStep, just as it does after the page.
        invokeAction(step(&ChipTanMain::finishStep));
    } catch (const SecurityApi::SecoderCommandException& e) {
        // Only status 0x6FE1 leads to a page of its own, with the reader search from run as its
        // retry. Other command errors go on to guarded in buildHhdChallenge.
        if (e.getSecoderStatus() != kMediumNotSupported) {
            throw;
        }
        showError(Msg::forId(MsgId::ErrorChipTanMediumNotSupported), true, cloneRetryCallback());
    }
}

void ChipTanMain::finishStep()
{
    // The outputs were filled in computeTan, so nothing is left but to report success.
    guarded([this] { returnSuccess(std::nullopt, Msg::forId(MsgId::SendingData)); });
}

} // namespace ZeroradaRudazazUdozar
