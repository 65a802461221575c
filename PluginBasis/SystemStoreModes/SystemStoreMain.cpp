/*
 * Carries a certificate-store mode from its start to the point where a security box exists, and
 * turns exceptions into return codes or error pages. start() calls the mode's startMode, which
 * stores a continuation through startWithPage or startWithoutPage; findUserCertificate then picks
 * the certificate, and createSecurityBox stores the box and invokes the continuation. The box and
 * the continuation are members because the steps run from separate callbacks. Steps catch their
 * own exceptions and call handlePendingException from inside the catch block.
 */
#include "SystemStoreModes/SystemStoreMain.h"

#include "Common/Exceptions/BaseException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Core/InvalidSignatureException.h"
#include "Core/MissingMediaException.h"
#include "Core/ParameterNames.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "SecurityBox/HelperThreadInvoker.h"
#include "SecurityBox/UnsupportedOperationException.h"
#include "Signing/CertificateKeySignatureException.h"

#include <exception>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr const char* kSourceFile = "PluginBasis/SystemStoreMain";

// Exact comparison, so an exception is matched by the name it reports and not by its base class.
bool nameIn(const std::string& name, std::initializer_list<std::string_view> names)
{
    for (std::string_view candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

SystemStoreMain::SystemStoreMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                                 SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                                 SecurityApi::HeapObjectPtr<Logger> logger)
    : PluginMain(securityBoxFactory, std::move(inputParameters), std::move(logger))
{
    // The base gets a copy of the pointer, not a moved one, because it is still read here. This
    // check is what makes the static_cast in getSystemStoreFactory valid for the object's whole
    // life.
    if (!securityBoxFactory.cast<SystemStoreSecurityBoxFactory>()) {
        throw SecurityApi::SimpleException("SystemStoreSecurityBoxFactory expected", __LINE__,
                                           kSourceFile);
    }
}

SystemStoreMain::~SystemStoreMain() = default;

SystemStoreSecurityBoxFactory& SystemStoreMain::getSystemStoreFactory() const
{
    return static_cast<SystemStoreSecurityBoxFactory&>(*getSecurityBoxFactory());
}

bool SystemStoreMain::isKeyFileMode() const
{
    throw UnsupportedOperationException("not implemented", __LINE__, kSourceFile);
}

SecurityApi::HeapObjectPtr<BaseSecurityBox> SystemStoreMain::getSecurityBox()
{
    // Set by createSecurityBox only and not cleared by a Retry: until the certificate step has run
    // again, a second run still sees the box of the first.
    if (!securityBox_) {
        throw SecurityApi::SimpleException("securityBox not created", __LINE__, kSourceFile);
    }
    return securityBox_;
}

void SystemStoreMain::start()
{
    try {
        // Set before startMode, so a failed parameter check already offers a Retry. That Retry
        // runs start() from the top, with a new page and a new certificate choice.
        setRetryCallback(
            TemplateGuiButtonCallback<SystemStoreMain>::create(this, &SystemStoreMain::retryStart));
        ModeCheckOptions capabilities;
        capabilities.secoderSupported = 0;
        capabilities.digitalSignatureSupported = 0;
        capabilities.nonCardMedium = 1;
        startMode(capabilities);
    } catch (...) {
        handlePendingException();
    }
}

void SystemStoreMain::retryStart()
{
    start();
}

void SystemStoreMain::verifyStoreBankSignature()
{
    try {
        verifyBankSignature(0);
    } catch (...) {
        // The exception is handed over as a pointer so that the mapping can be used without
        // repeating the check itself.
        rethrowBankSignatureFailure(std::current_exception());
    }
}

void SystemStoreMain::rethrowBankSignatureFailure(const std::exception_ptr& failure)
{
    try {
        // Only the one type below is caught; anything else leaves through this rethrow. The new
        // type matters because handlePendingException chooses the error page by exception name.
        std::rethrow_exception(failure);
    } catch (const CertificateKeySignatureException&) {
        throw InvalidSignatureException("Invalid bank signature", __LINE__, kSourceFile);
    }
}

void SystemStoreMain::finish()
{
    finishMode();
    logOutputParameters();
}

void SystemStoreMain::startWithPage(GuiButtonCallbackPtr continuation,
                                    const Optional<Msg>& pageMessage,
                                    const Optional<ButtonType>& buttonType)
{
    continuation_ = std::move(continuation);
    pageMessage_ = pageMessage;
    // The label is decoded only to see whether it is empty; its text is not used here. For
    // example, a mode that passes Next keeps Next without a label and gets Sign with one.
    const std::string label = base64Decode(getInputParameters()->get(ParamName::SignButtonLabel));
    buttonType_ = label.empty() ? buttonType : Optional<ButtonType>(ButtonType::Sign);
    displayPage(pageMessage_, std::nullopt, std::nullopt, GuiString(), buttonType_,
                TemplateGuiButtonCallback<SystemStoreMain>::create(
                    this, &SystemStoreMain::findUserCertificate),
                std::nullopt, GuiButtonCallbackPtr(), 0);
}

void SystemStoreMain::startWithoutPage(GuiButtonCallbackPtr continuation)
{
    // Must be stored before the action is invoked, since createSecurityBox runs whatever
    // continuation_ holds at that time.
    continuation_ = std::move(continuation);
    invokeAction(TemplateGuiButtonCallback<SystemStoreMain>::create(
        this, &SystemStoreMain::findUserCertificate));
}

void SystemStoreMain::findUserCertificate()
{
    try {
        certificateStore_ = WinCertStore::create(getLogger());
        const std::string digestText =
            getInputParameters()->get(ParamName::UserSignKeyCertSha1Digest);
        SecurityApi::HeapObjectPtr<WinCertContext> certificate;
        // A digest in the parameters is binding: if no certificate matches, the step fails and
        // does not fall back to the list or the selection dialog.
        if (!digestText.empty()) {
            certificate = certificateStore_->findBySha1Digest(hexTextToByteArray(digestText));
            if (!certificate) {
                throw MissingMediaException("certificate not found for sha1-digest: " + digestText,
                                            __LINE__, kSourceFile);
            }
        } else {
            const auto list = certificateStore_->listCertificatesWithPrivateKey();
            // A missing list and an empty one are treated alike. With one entry, entry 0 is taken
            // without asking; with two or more the user chooses.
            if (!list || list->getCount() == 0) {
                throw MissingMediaException("empty winCertList", __LINE__, kSourceFile);
            }
            if (list->getCount() == 1) {
                certificate = (*list)[0];
            } else {
                display(Msg::forId(MsgId::SystemStoreAmbiguousPleaseSelect), std::nullopt);
                // The dialog returns a digest as hex text, not a certificate, so the choice is
                // looked up in the same store and may still fail to be found there.
                const std::string chosen = getGui()->selectCertificate();
                certificate = certificateStore_->findBySha1Digest(hexTextToByteArray(chosen));
                if (!certificate) {
                    throw MissingMediaException("certificate not found for sha1-digest: " + chosen,
                                                __LINE__, kSourceFile);
                }
            }
        }
        // Called inside the try block because createSecurityBox has no handler of its own.
        createSecurityBox(certificate);
    } catch (...) {
        handlePendingException();
    }
}

void SystemStoreMain::createSecurityBox(
    const SecurityApi::HeapObjectPtr<WinCertContext>& certificate)
{
    // Stays unset when the parameter is empty, so the factory can tell no method given from a
    // parsed one.
    Optional<SecurityMethod> securityMethod;
    const std::string methodText = getInputParameters()->get(ParamName::SecurityMethod);
    if (!methodText.empty()) {
        securityMethod = getSystemStoreFactory().parseSecurityMethod(methodText);
    }
    // The flag alone is not enough: with another protocol family than EBICS it has no effect.
    const bool createA00xSignature =
        hasModeFlag(ModeFlag::CreateA00xSignature) &&
        getSystemStoreFactory().protocolFamily == ProtocolFamily::EBICS;
    // Both the box and the digest in the output must be in place before the continuation is
    // invoked, as its steps fetch the box through getSecurityBox.
    securityBox_ = getSystemStoreFactory().createSecurityBox(
        certificate, securityMethod, createA00xSignature, getInputParameters(), getLogger(),
        getGui()->getHelperThreadInvoker());
    (*getOutputParameters())[OutputField::UserSignKeyCertSha1Digest] =
        certificate->getSha1Thumbprint();
    invokeAction(continuation_);
}

void SystemStoreMain::showMappedErrorPage(const Msg& message, bool copyTrace,
                                          const GuiButtonCallbackPtr& retry,
                                          const std::string& detail)
{
    // The log gets the message the user sees, and the detail, if there is one, goes to the log
    // only.
    getLogger()->error("Displayed error message: " + resolveMsg(message).toLogString());
    if (!detail.empty()) {
        getLogger()->error(detail);
    }
    if (copyTrace) {
        showErrorPageWithCopy(message, retry);
    } else {
        showErrorPage(message, retry);
    }
}

void SystemStoreMain::handlePendingException()
{
    // Must be called while an exception is being handled: the bare throw below raises that
    // exception again to sort it by type, and without one it would end the process through
    // std::terminate.
    const GuiButtonCallbackPtr retry = cloneRetryCallback();
    try {
        throw;
    } catch (const SecurityApi::BaseException& e) {
        getLogger()->logErrorException("", e);
        const std::string name = e.getName();
        if (name == "PluginTerminationException") {
            // Leaves the function, since the handlers further down belong to the same try block
            // and do not catch it. The termination request so passes through the calling step as
            // well.
            throw;
        }
        if (nameIn(name, {"InitMediaException", "MissingMediaException"})) {
            showMappedErrorPage(Msg::forId(MsgId::ErrorSystemStoreErrorAccessingMedium), true,
                                retry, "");
        } else if (name == "FileIoException") {
            showMappedErrorPage(Msg::forId(MsgId::ErrorAccessingFile), true, retry, "");
        } else if (nameIn(name, {"UserBreakException", "SecoderUserbreakException",
                                 "PasswordAbortException"})) {
            // A cancelled action is no malfunction, so the page offers no trace to copy, but it
            // still has the Retry.
            showMappedErrorPage(Msg::forId(MsgId::ErrorUserBreak), false, retry, "");
        } else if (const Optional<int32_t> code = parameterErrorCode(e)) {
            // Parameter errors go back to the caller as a code, without an error page or Retry.
            // The test stands before the names below, so an exception with such a code never
            // reaches them.
            returnError(*code, e.getMessage(), std::nullopt);
        } else if (name == "InvalidSignatureException") {
            showMappedErrorPage(Msg::forId(MsgId::ErrorDiskInvalidBankSignature), false, retry, "");
        } else if (name == "DTAParseException") {
            showMappedErrorPage(Msg::forId(MsgId::ErrorInvalidDTAFile), false, retry, "");
        } else if (name == "SEPAParseException") {
            showMappedErrorPage(Msg::forId(MsgId::ErrorInvalidSEPAFile), false, retry, "");
        } else if (name == "NotSupportedException") {
            showMappedErrorPage(Msg::forId(MsgId::ErrorOperationNotSupported), true, retry, "");
        } else {
            showMappedErrorPage(Msg::forId(MsgId::ErrorUnclassifiedException), true, retry, "");
        }
    } catch (const std::exception& e) {
        // The page shows the general message only; the text of what() is passed as detail for the
        // log.
        showMappedErrorPage(Msg::forId(MsgId::ErrorUnclassifiedException), true, retry, e.what());
    } catch (...) {
        showMappedErrorPage(Msg::forId(MsgId::ErrorUnclassifiedException), true, retry, "");
    }
}

} // namespace ZeroradaRudazazUdozar
