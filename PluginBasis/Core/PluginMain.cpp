#include "Core/PluginMain.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/Certificate.h"
#include "Common/Values/SecurityApiConstants.h"
#include "Core/InputParameterChecker.h"
#include "Core/MissingInputParameterException.h"
#include "Core/ParameterNames.h"
#include "Core/PluginExceptions.h"
#include "Core/PluginMainFactory.h"
#include "Core/PluginVersion.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"
#include "Dialog/Printer.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "Signing/PrintIniLetter.h"
#include "Signing/VerifyProcessor.h"

#include <utility>

using SecurityApi::HeapObjectPtr;

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSourceFile{"PluginBasis/PluginMain"};

constexpr int kMinimumWidth = 275;
constexpr int kMinimumHeight = 60;

std::string browserTypeLine(int32_t browserType)
{
    switch (browserType) {
    case BrowserType::InternetExplorer:
        return "Browser type:     Internet Explorer";
    case BrowserType::Netscape:
        return "Browser type:     Netscape/SeaMonkey/Firefox/Safari";
    case BrowserType::NativeMessaging:
        return "Browser type:     Browser with WebExtension and native messaging";
    default:
        return "Browser type:     unknown";
    }
}

std::string fieldText(const OutputParameters& output, OutputField field)
{
    return output[field].value_or(std::string());
}

} // namespace

PluginMain::PluginMain(HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                       HeapObjectPtr<InputParameters> inputParameters, HeapObjectPtr<Logger> logger)
    : inputParameters_(std::move(inputParameters)),
      securityBoxFactory_(std::move(securityBoxFactory))
{
    setLogger(std::move(logger));
    cancelStep_ = makeStep(&PluginMain::cancel);
    outputParameters_ = OutputParameters::create(
        inputParameters_->get(ParamName::AdditionalPostData), std::string(pluginTypeText()),
        std::string(kPluginVersion), std::string(pluginBuildDate()));
}

PluginMain::~PluginMain() = default;

bool PluginMain::isSecurityBoxReady()
{
    return false;
}

void PluginMain::releaseSecurityBox() {}

void PluginMain::abort() {}

void PluginMain::prepareStart() {}

void PluginMain::cleanup() {}

GuiButtonCallbackPtr PluginMain::makeStep(Step step)
{
    return TemplateGuiButtonCallback<PluginMain>::create(this, step);
}

// --- start of a run ---

void PluginMain::startPlugin(StartData data)
{
    try {
        data.dialog->internalErrorCallback = makeStep(&PluginMain::showUnclassifiedError);
        data.dialog->setLogger(getLogger());

        browserType_ = data.browserType;
        gui_ = std::move(data.dialog);
        userAgent_ = std::move(data.userAgent);
        httpPost_ = std::move(data.httpPost);
        httpGet_ = std::move(data.httpGet);
        httpPostXml_ = std::move(data.httpPostXml);

        logPluginInformation();

        if (browserType_ == BrowserType::InternetExplorer && inputParameters_->isEmpty()) {
            // A page that embeds the control without parameters shows an
            // inactive control: no check, no start, no handler.
            logError("no input parameters, plugin is deactivated");
            display(Msg::forId(MsgId::ErrorPluginDeactivated), std::nullopt);
            return;
        }

        gui_->hiddenPressCallback = makeStep(&PluginMain::showNotCompletelyVisible);
        checkParameters();
        invokeAction(makeStep(&PluginMain::onStart));
    } catch (...) {
        handlePendingException();
    }
    if (gui_) {
        gui_->setExceptionHandler(SecurityApi::makeCallback<PluginMain, SecurityApi::NullType>(
            this, &PluginMain::handlePendingException));
    }
}

void PluginMain::checkParameters()
{
    const InputParameterChecker checker(inputParameters_);
    checker.checkAll();
    checker.checkXmlProperties(getMsgResolver());
    checker.checkSecurityMethod(securityBoxFactory_);
    checker.checkGuiParameters(gui_->getGuiParameters());
}

void PluginMain::onStart()
{
    try {
        prepareStart();
        const int width = gui_->getWidth();
        const int height = gui_->getHeight();
        if (!hasModeFlag(ModeFlag::HidePluginInInfoMode) && width > 0 && height > 0 &&
            (width < kMinimumWidth || height < kMinimumHeight)) {
            logInfo("Plugin width:  " + std::to_string(width) + "px");
            logInfo("Plugin height: " + std::to_string(height) + "px");
            returnError(902,
                        "Plugin does not fulfill minimal size requirement of " +
                            std::to_string(kMinimumWidth) + "x" + std::to_string(kMinimumHeight) +
                            " pixel.",
                        std::nullopt);
            return;
        }
        noCancelButton_ = hasModeFlag(ModeFlag::NoCancelButton);
        unmarkButton();
        gui_->setStandardButtonWidthText(
            resolveMsg(Msg::forId(MsgId::StandardButtonWidthText)).getText().value_or(""));
        // The mode's work begins two hand-overs later, each through the
        // dialog.
        invokeAction(makeStep(&PluginMain::startMode));
    } catch (...) {
        handlePendingException();
    }
}

void PluginMain::startMode()
{
    invokeAction(makeStep(&PluginMain::start));
}

void PluginMain::logPluginInformation()
{
    logInfo("");
    logInfo("*** Plugin information ***");
    logInfo("Plugin version:   " + fieldText(*outputParameters_, OutputField::PluginVersion));
    logInfo("Plugin type:      " + fieldText(*outputParameters_, OutputField::PluginType));
    logInfo("Plugin build:     " + fieldText(*outputParameters_, OutputField::PluginBuildDate));
    logInfo(browserTypeLine(browserType_));
    if (!userAgent_.empty()) {
        logInfo("UserAgent:        " + userAgent_);
    }
    logInfo(sizeof(void*) == 8 ? "Architecture:     X64 (64bit)" : "Architecture:     X86 (32bit)");
    logInfo("");
    logInfo("*** Input parameters ***");
    logInfo(inputParameters_->toText());
    logInfo("");
    logInfo("*** Trace ***");
}

HeapObjectPtr<MsgResolver> PluginMain::getMsgResolver()
{
    if (msgResolver_) {
        return msgResolver_;
    }
    if (gui_) {
        msgResolver_ = gui_->getMsgResolver();
        return msgResolver_;
    }
    msgResolver_ =
        MsgResolver::create(languageFromCode(inputParameters_->get(ParamName::Language)),
                            base64Decode(inputParameters_->get(ParamName::Messages)),
                            base64Decode(inputParameters_->get(ParamName::SignButtonLabel)),
                            base64Decode(inputParameters_->get(ParamName::CardPinLabel)),
                            base64Decode(inputParameters_->get(ParamName::SignaturePinLabel)));
    logWarning("PluginMain uses own MsgResolver!");
    return msgResolver_;
}

std::string PluginMain::getRequiredParameter(std::string_view name) const
{
    std::string value = inputParameters_->get(name);
    if (value.empty()) {
        SecurityApi::raise<MissingInputParameterException>(
            kSourceFile, "Missing plugin parameter '" + std::string(name) + "'.");
    }
    return value;
}

void PluginMain::invokeAction(const GuiButtonCallbackPtr& step)
{
    gui_->invokeAction(step);
}

void PluginMain::markButton(const GuiButtonCallbackPtr& step)
{
    backTarget_ = step;
    backTargetSet_ = true;
}

void PluginMain::unmarkButton()
{
    backTarget_.reset();
    backTargetSet_ = false;
}

void PluginMain::fillKeyFromCertificate(std::string_view certificate, std::string_view modulus,
                                        std::string_view exponent)
{
    const std::string encoded = inputParameters_->get(certificate);
    if (encoded.empty()) {
        return;
    }
    const SecurityApi::Certificate x509(std::string(SecurityApi::Constants::X509CertificateType),
                                        SecurityApi::ByteArray(base64Decode(encoded)));
    const SecurityApi::RsaPublicKey key = x509.getPublicKey();
    inputParameters_->set(modulus, Tools::byteArrayToBase64(key.getModulus()));
    inputParameters_->set(exponent, Tools::byteArrayToBase64(key.getExponent()));
}

void PluginMain::fillBankKeysFromCertificates()
{
    fillKeyFromCertificate(ParamName::BankSignKeyCertificate, ParamName::BankSignKeyModulus,
                           ParamName::BankSignKeyExponent);
    fillKeyFromCertificate(ParamName::BankCiphKeyCertificate, ParamName::BankCiphKeyModulus,
                           ParamName::BankCiphKeyExponent);
}

void PluginMain::fillNewBankKeysFromCertificates()
{
    fillKeyFromCertificate(ParamName::NewBankSignKeyCertificate, ParamName::NewBankSignKeyModulus,
                           ParamName::NewBankSignKeyExponent);
    fillKeyFromCertificate(ParamName::NewBankCiphKeyCertificate, ParamName::NewBankCiphKeyModulus,
                           ParamName::NewBankCiphKeyExponent);
    for (int32_t n = 1; n <= inputParameters_->countNewBankKeys(); ++n) {
        NewBankKeys keys = inputParameters_->getNewBankKeys(n);
        if (keys.signKeyCertificate.empty()) {
            continue;
        }
        const SecurityApi::Certificate x509(
            std::string(SecurityApi::Constants::X509CertificateType),
            SecurityApi::ByteArray(base64Decode(keys.signKeyCertificate)));
        const SecurityApi::RsaPublicKey key = x509.getPublicKey();
        keys.signKeyModulus = Tools::byteArrayToBase64(key.getModulus());
        keys.signKeyExponent = Tools::byteArrayToBase64(key.getExponent());
        inputParameters_->setNewBankKeys(keys, n);
    }
}

// --- accessors ---

bool PluginMain::hasModeFlag(std::string_view flag) const
{
    return inputParameters_->hasModeFlag(flag);
}

bool PluginMain::isMode(std::string_view mode) const
{
    return inputParameters_->isMode(mode);
}

bool PluginMain::hasInputParameter(std::string_view name) const
{
    return !inputParameters_->get(name).empty();
}

GuiString PluginMain::resolveMsg(const Optional<Msg>& message)
{
    if (!message) {
        return GuiString();
    }
    return getMsgResolver()->resolve(message);
}

Optional<int32_t> PluginMain::parameterErrorCode(const SecurityApi::BaseException& exception)
{
    if (exception.is(MissingInputParameterException::Name)) {
        return 901;
    }
    if (exception.is(InvalidInputParameterFormatException::Name)) {
        return 903;
    }
    if (exception.is(InputParameterNotAllowedException::Name)) {
        return 904;
    }
    if (const auto* terminate = dynamic_cast<const TerminatePluginException*>(&exception)) {
        return terminate->getReturnCode();
    }
    return std::nullopt;
}

// --- the end of a run ---

bool PluginMain::lowerCaseResponseNames() const
{
    return hasModeFlag(ModeFlag::StartResponseParamNameWithLowerCase);
}

void PluginMain::postResponse()
{
    const PostResponse response = outputParameters_->buildResponse(lowerCaseResponseNames());
    // The body holds the uploaded file now; its bytes need not stay.
    outputParameters_->clearUploadFile();
    if (httpPost_) {
        httpPost_->invoke(BrowserCallbacks::HttpPostParams{
            inputParameters_->get(ParamName::ReturnTarget),
            inputParameters_->get(ParamName::ReturnURL), response.body, response.contentType, "",
            response.tracedBody});
    }
}

void PluginMain::returnError(int32_t code, const std::string& text, const Optional<Msg>& message)
{
    logError("Returned error: ReturnCode: " + std::to_string(code) + ", Message: " + text);
    const std::string shown = resolveMsg(message).getText().value_or("");
    outputParameters_ =
        OutputParameters::setError(*outputParameters_, code, text, base64Encode(shown));
    display(message, Msg::forId(MsgId::SendingAbort));
    finish();
    postResponse();
}

void PluginMain::returnSuccess(const Optional<Msg>& message, const Optional<Msg>& status)
{
    outputParameters_->setReturnCode(0);
    (*outputParameters_)[OutputField::ReturnMessage].reset();
    display(message, status);
    finish();
    postResponse();
}

void PluginMain::cancel()
{
    const std::string cancelUrl = inputParameters_->get(ParamName::CancelURL);
    if (cancelUrl.empty()) {
        returnError(101, "Cancelled by user.", std::nullopt);
        return;
    }
    display(std::nullopt, Msg::forId(MsgId::SendingAbort));
    finish();
    httpGet(inputParameters_->get(ParamName::ReturnTarget), cancelUrl);
}

void PluginMain::logOutputParameters()
{
    logInfo("");
    logInfo("*** Output parameters ***");
    logInfo(outputParameters_->toLogText(lowerCaseResponseNames()));
}

void PluginMain::httpPost(const std::string& target, const std::string& url,
                          const std::string& data, const std::string& contentType)
{
    if (httpPost_) {
        httpPost_->invoke(BrowserCallbacks::HttpPostParams{target, url, data, contentType, ""});
    }
}

void PluginMain::httpGet(const std::string& target, const std::string& url)
{
    if (httpGet_) {
        httpGet_->invoke(BrowserCallbacks::HttpGetParams{target, url});
    }
}

// --- banking account and bank signature ---

void PluginMain::selectAccount(BaseSecurityBox& box, const SecurityApi::BankingAccount& account)
{
    box.selectBankAccount(static_cast<int32_t>(account.getBankReference()) - 1);
}

GuiString PluginMain::accountEntry(const SecurityApi::BankingAccount& account)
{
    std::string user = account.getUserId();
    if (user.empty()) {
        user = "<" + resolveMsg(Msg::forId(MsgId::EmptyUser)).getText().value_or("") + ">";
    }
    return GuiString(account.getBankCode() + " : " + user);
}

void PluginMain::showAccountChoice(int32_t messageId,
                                   const std::vector<SecurityApi::BankingAccount>& accounts,
                                   bool recordsToo, Step chosenStep)
{
    accountsByIndex_.clear();
    auto entries = SecurityApi::makeHeapObject<SecurityApi::HeapArray<GuiString>>();
    for (size_t i = 0; i < accounts.size(); ++i) {
        const SecurityApi::BankingAccount& account = accounts[i];
        entries->add(
            recordsToo && !account.isComplete()
                ? GuiString("<" +
                            resolveMsg(Msg::forId(MsgId::EmptyAccount)).getText().value_or("") +
                            ">")
                : accountEntry(account));
        accountsByIndex_[static_cast<int32_t>(i)] = account;
    }
    displayComboBoxPage(Msg::forId(messageId), Msg::forId(MsgId::ComboBoxAccountLabel), entries,
                        ButtonType::Next, makeStep(chosenStep), std::nullopt,
                        GuiButtonCallbackPtr(), 0);
}

const SecurityApi::BankingAccount* PluginMain::chosenAccount()
{
    const int32_t index = gui_->getSelectedIndex();
    const auto chosen = accountsByIndex_.find(index);
    return index == -1 || chosen == accountsByIndex_.end() ? nullptr : &chosen->second;
}

void PluginMain::selectBankingAccountForSigning(const GuiButtonCallbackPtr& next)
{
    const HeapObjectPtr<BaseSecurityBox> box = getSecurityBox();
    const InputParameters& in = *inputParameters_;
    if (!box->isBankAccountSupported()) {
        logDebug(
            "No BankingAccount selected because BankingAccounts on medium should not be user or are not supported.");
        box->selectBankAccount(in.get("CountryCode"), in.get("BankCode"), in.get("UserID"));
        invokeAction(next);
        return;
    }
    const auto matchingAccounts = [&] {
        return box->getBankAccounts(in.get("CountryCode"), in.get("BankCode"), in.get("UserID"),
                                    in.get("BankCodeList"), in.get("BankCodePattern"));
    };
    if (!box->isBankKeySupported()) {
        if (!isKeyFileMode()) {
            logDebug("No BankingAccount selected because bank keys are not supported.");
            invokeAction(next);
            return;
        }
        logDebug("Selecting BankingAccount for signing.");
        const auto matching = matchingAccounts();
        const auto all = box->getBankAccounts();
        if (matching.size() == 1) {
            logDebug("Selected matching BankingAccount for signing.");
            selectAccount(*box, matching.front());
            invokeAction(next);
            return;
        }
        if (all.size() == 1) {
            logDebug("Selected only available BankingAccount for signing.");
            selectAccount(*box, all.front());
            invokeAction(next);
            return;
        }
        logDebug("No unambigous BankAccount for signing found.");
    }
    accountStep_ = next;
    const auto matching = matchingAccounts();
    if (matching.empty()) {
        SecurityApi::raise<SecurityApi::BankNotFoundException>(kSourceFile,
                                                               "Bank not found on medium");
    }
    if (matching.size() == 1) {
        selectAccount(*box, matching.front());
        invokeAction(accountStep_);
        return;
    }
    showAccountChoice(isKeyFileMode() ? MsgId::DiskAccountNotClearPleaseSelect
                                      : MsgId::CardAccountNotClearPleaseSelect,
                      matching, false, &PluginMain::onBankingAccountChosen);
}

void PluginMain::onBankingAccountChosen()
{
    try {
        const SecurityApi::BankingAccount* chosen = chosenAccount();
        if (chosen == nullptr) {
            // Nothing chosen: the page comes again from a fresh query.
            const GuiButtonCallbackPtr step = accountStep_;
            selectBankingAccountForSigning(step);
            return;
        }
        selectAccount(*getSecurityBox(), *chosen);
        invokeAction(accountStep_);
    } catch (...) {
        handlePendingException();
    }
}

void PluginMain::addAccountForInitialization(BaseSecurityBox& box)
{
    updateStatus(
        Msg::forId(isKeyFileMode() ? MsgId::DiskSettingUpMedium : MsgId::CardSettingUpMedium));
    // The third value is the account's communication address.
    box.addBankAccount(inputParameters_->get("CountryCode"), inputParameters_->get("BankCode"),
                       "n/a");
}

void PluginMain::offerBankingAccountChoice(const GuiButtonCallbackPtr& next, AccountWrite write)
{
    accountStep_ = next;
    accountWrite_ = write;
    heldAccount_ = HeldAccount::None;
    const HeapObjectPtr<BaseSecurityBox> box = getSecurityBox();
    const InputParameters& in = *inputParameters_;
    const std::string countryCode = in.get("CountryCode");
    const std::string bankCode = in.get("BankCode");
    const std::string userId = in.get("UserID");
    if (!countryCode.empty() && !bankCode.empty() && !userId.empty()) {
        const auto matching = box->getBankAccounts(countryCode, bankCode, userId, "", "");
        if (matching.size() == 1) {
            selectAccount(*box, matching.front());
            invokeAction(accountStep_);
            return;
        }
    }
    const auto all = box->getAllBankAccounts();
    bool anyComplete = false;
    for (const auto& account : all) {
        anyComplete = anyComplete || account.isComplete();
    }
    if (!anyComplete) {
        addOrHoldNewAccount(*box);
        invokeAction(accountStep_);
        return;
    }
    showAccountChoice(MsgId::PleaseSelectAccountForInitialization, all, true,
                      &PluginMain::onInitializationAccountChosen);
}

void PluginMain::onInitializationAccountChosen()
{
    try {
        const SecurityApi::BankingAccount* chosen = chosenAccount();
        if (chosen == nullptr) {
            const GuiButtonCallbackPtr step = accountStep_;
            offerBankingAccountChoice(step, accountWrite_);
            return;
        }
        const HeapObjectPtr<BaseSecurityBox> box = getSecurityBox();
        if (chosen->isComplete()) {
            selectAccount(*box, *chosen);
            if (accountWrite_ == AccountWrite::Held) {
                heldAccount_ = HeldAccount::PageCodes;
            } else {
                writePageCodes(*box);
            }
        } else {
            addOrHoldNewAccount(*box);
        }
        invokeAction(accountStep_);
    } catch (...) {
        handlePendingException();
    }
}

void PluginMain::writePageCodes(BaseSecurityBox& box)
{
    box.setCountryCode(inputParameters_->get("CountryCode"));
    box.setBankCode(inputParameters_->get("BankCode"));
}

void PluginMain::addOrHoldNewAccount(BaseSecurityBox& box)
{
    if (accountWrite_ == AccountWrite::Held) {
        heldAccount_ = HeldAccount::NewAccount;
    } else {
        addAccountForInitialization(box);
    }
}

bool PluginMain::isNewInitializationAccountHeld() const
{
    return heldAccount_ == HeldAccount::NewAccount;
}

void PluginMain::writeHeldInitializationAccount()
{
    const HeldAccount held = heldAccount_;
    heldAccount_ = HeldAccount::None;
    if (held == HeldAccount::PageCodes) {
        writePageCodes(*getSecurityBox());
    } else if (held == HeldAccount::NewAccount) {
        addAccountForInitialization(*getSecurityBox());
    }
}

void PluginMain::applyNewAccountData()
{
    const HeapObjectPtr<BaseSecurityBox> box = getSecurityBox();
    const InputParameters& in = *inputParameters_;
    if (const std::string value = in.get("NewCountryCode");
        !value.empty() && value != box->getCountryCode()) {
        updateStatus(Msg::forId(MsgId::UpdatingAccountData));
        box->setCountryCode(value);
    }
    if (const std::string value = in.get("NewBankCode");
        !value.empty() && value != box->getBankCode()) {
        updateStatus(Msg::forId(MsgId::UpdatingAccountData));
        box->setBankCode(value);
    }
    if (const std::string value = in.get("NewCommunicationAddress");
        !value.empty() && value != box->getCommunicationAddress()) {
        updateStatus(Msg::forId(MsgId::UpdatingAccountData));
        box->setCommunicationAddress(value);
    }
    if (const std::string value = in.get("NewUserID");
        !value.empty() && value != box->getUserId()) {
        updateStatus(Msg::forId(MsgId::WritingUserId,
                                MsgParams().userIdLabel(getUserIdLabel().getText().value_or(""))));
        box->setUserId(value);
    }
}

void PluginMain::verifyBankSignature(int32_t option)
{
    updateStatus(Msg::forId(MsgId::VerifyingBankSignature));
    VerifyProcessor::verifyBankSignature(getLogger(), inputParameters_, getSecurityBox(),
                                         option != 0);
}

bool PluginMain::printDocument(const IniLetter& letter)
{
    const GuiString title = resolveMsg(Msg::forId(MsgId::IniLetterPrintJobName));
    return printIniLetter(letter, title.getText().value_or(""), gui_->createPrinter());
}

} // namespace ZeroradaRudazazUdozar
