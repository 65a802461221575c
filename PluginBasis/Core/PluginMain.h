#pragma once

#include "Common/Exceptions/BaseException.h"
#include "Common/Media/Logger.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/ByteArray.h"
#include "Core/BrowserCallbacks.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Core/OutputParameters.h"
#include "Core/RegistryHolder.h"
#include "Core/StartData.h"
#include "Dialog/AbstractPluginGui.h"
#include "Dialog/ButtonType.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/GuiString.h"
#include "Dialog/InputField.h"
#include "Dialog/Msg.h"
#include "Dialog/MsgResolver.h"
#include "Dialog/Optional.h"
#include "SecurityBox/SecurityBoxFactory.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ZeroradaRudazazUdozar {

class BaseSecurityBox;
class IniLetter;

// The base of every mode object: one plug-in run from its start to the
// posted result. It holds what a run shares (the parameters and results,
// the dialog, the host's HTTP services, the message resolver, the steps
// every page may offer) and gives the modes their pages and the three ways
// to end a run.
//
// A run never waits: each step shows a page whose buttons carry the next
// steps, or hands the next step to the dialog (invokeAction), and returns.
// Steps hold the main weakly, so a step that arrives after the host has
// released the main does nothing. Every exception that a step lets escape
// reaches the mode's handlePendingException, called inside the catch block
// so that it can rethrow to examine the exception.
//
// Everything runs on the one thread that runs the steps; no lock.
class PluginMain : public SecurityApi::HeapObject,
                   public SecurityApi::Logger::GenericInvoker<Logger>,
                   public RegistryHolder {
public:
    using Step = void (PluginMain::*)();

    ~PluginMain() override;

    // Operations of the modes, with the base behaviour.
    // Whether the mode's security box is ready; false.
    virtual bool isSecurityBoxReady();
    // Releases the medium that the security box holds; nothing.
    virtual void releaseSecurityBox();
    // The host's stop request; nothing.
    virtual void abort();
    // First call of the start step; nothing.
    virtual void prepareStart();
    // Begins the mode's work.
    virtual void start() = 0;
    // Mode-specific finishing before the result goes out; called once by
    // each end of a run.
    virtual void finish() = 0;
    virtual bool isKeyFileMode() const = 0;
    // Maps the exception being handled to a return code or an error page.
    virtual void handlePendingException() = 0;
    // Releases resources before an error page; nothing.
    virtual void cleanup();
    virtual SecurityApi::HeapObjectPtr<BaseSecurityBox> getSecurityBox() = 0;

    // The host's only call to begin the run: keeps the dialog, the services
    // and the browser data, traces the plug-in information, checks the
    // parameters and hands the start step to the dialog. Nothing escapes:
    // failures go to handlePendingException. An Internet Explorer page
    // without parameters only shows the deactivated page.
    void startPlugin(StartData data);

    // The run's message resolver: the dialog's, or before there is a dialog
    // one of its own built from the same parameters (with a warning).
    SecurityApi::HeapObjectPtr<MsgResolver> getMsgResolver();
    // The value of a parameter that must not be empty;
    // MissingInputParameterException otherwise.
    std::string getRequiredParameter(std::string_view name) const;
    // Hands the step to the dialog, which runs it as the next step.
    void invokeAction(const GuiButtonCallbackPtr& step);
    // Following pages offer a Back button that runs a clone of the step,
    // until unmarkButton.
    void markButton(const GuiButtonCallbackPtr& step);
    void unmarkButton();
    // Turn bank-key certificates among the parameters into modulus and
    // exponent parameters (Base64 of the big-endian numbers): the current
    // bank keys, and the new ones with their numbered groups. A certificate
    // that cannot be read passes its error on.
    void fillBankKeysFromCertificates();
    void fillNewBankKeysFromCertificates();
    void logPluginInformation();

    // Pages. Each resolves its texts, traces them, adds the automatic
    // middle button where it has one (Back while a back target is marked,
    // else Cancel unless "NoCancelButton"; never a second one of a kind the
    // page already offers), hands the page to the dialog and remembers its
    // message and status.
    // The general page; with an input field the status is not shown.
    void displayPage(const Optional<Msg>& message, const Optional<Msg>& status,
                     const Optional<InputField>& inputField, const GuiString& initialText,
                     const Optional<ButtonType>& firstType, const GuiButtonCallbackPtr& firstStep,
                     const Optional<ButtonType>& thirdType, const GuiButtonCallbackPtr& thirdStep,
                     int monospace);
    // A page with one input field and no status line.
    void showInputPage(const Optional<Msg>& message, const InputField& inputField,
                       const Optional<ButtonType>& firstType, const GuiButtonCallbackPtr& firstStep,
                       const Optional<ButtonType>& thirdType = std::nullopt,
                       const GuiButtonCallbackPtr& thirdStep = GuiButtonCallbackPtr());
    // What the user typed into the input field of the page answered last;
    // the bytes are wiped when released, as they may be a password.
    SecurityApi::ByteArray getEditBoxBytes();
    std::string getEditBoxText();
    // The file dialog; the chosen path, empty when the user cancelled. With
    // mustExist only an existing file can be chosen.
    std::string chooseFile(const std::string& startPath, const std::string& allFilesText,
                           const std::string& filter, const std::string& filterLabel,
                           bool mustExist, const std::string& defaultExtension);
    // A page without buttons (waiting and final pages).
    void display(const Optional<Msg>& message, const Optional<Msg>& status);
    void displayStatus(const Optional<Msg>& status, const Optional<Msg>& message);
    // The last message again with a new status, without buttons.
    void updateStatus(const Optional<Msg>& status);
    void displayWithButton(const Optional<Msg>& message, const Optional<Msg>& status,
                           const Optional<ButtonType>& firstType,
                           const GuiButtonCallbackPtr& firstStep);
    // Then gives the keyboard focus to the page's second button.
    void displayWithTwoButtons(const Optional<Msg>& message, const Optional<Msg>& status,
                               const Optional<ButtonType>& firstType,
                               const GuiButtonCallbackPtr& firstStep,
                               const Optional<ButtonType>& middleType,
                               const GuiButtonCallbackPtr& middleStep, int monospace);
    void displayWithThreeButtons(const Optional<Msg>& message, const Optional<Msg>& status,
                                 const Optional<ButtonType>& firstType,
                                 const GuiButtonCallbackPtr& firstStep,
                                 const Optional<ButtonType>& thirdType,
                                 const GuiButtonCallbackPtr& thirdStep,
                                 const Optional<ButtonType>& middleType,
                                 const GuiButtonCallbackPtr& middleStep, int monospace);
    // The three buttons take the places OK1, OK2 and CANCEL.
    void displayWithTwoButtonsMarked(const Optional<Msg>& message, const Optional<Msg>& status,
                                     const Optional<ButtonType>& firstType,
                                     const GuiButtonCallbackPtr& firstStep,
                                     const Optional<ButtonType>& thirdType,
                                     const GuiButtonCallbackPtr& thirdStep, int monospace);
    // The label stands in the status place; the last status becomes unset.
    void displayComboBoxPage(
        const Optional<Msg>& message, const Optional<Msg>& label,
        const SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& entries,
        const Optional<ButtonType>& firstType, const GuiButtonCallbackPtr& firstStep,
        const Optional<ButtonType>& thirdType, const GuiButtonCallbackPtr& thirdStep,
        int monospace);
    // Error pages: cleanup() first, then the message with Retry running the
    // given step; the second also offers Details (the trace page).
    void showErrorPage(const Optional<Msg>& message, const GuiButtonCallbackPtr& retryStep);
    void showErrorPageWithCopy(const Optional<Msg>& message, const GuiButtonCallbackPtr& retryStep);
    // The resolved message as the dialog's animated status; the last
    // message and status stay.
    void showStatusAnimation(const Optional<Msg>& message, char animation, int interval);
    // "UserIDText" (Base64) when given, else the catalogue's label.
    GuiString getUserIdLabel();

    // The end of a run. Each calls finish() once and then posts the result
    // body to "ReturnURL" in the frame "ReturnTarget", or for a cancel with
    // "CancelURL" sends that frame there. No ended state is kept: a mode
    // that ends twice posts twice.
    void returnSuccess(const Optional<Msg>& message, const Optional<Msg>& status);
    void returnError(int32_t code, const std::string& text, const Optional<Msg>& message);
    // The step of the automatic Cancel button: without "CancelURL" the
    // error result 101 "Cancelled by user.".
    void cancel();
    void logOutputParameters();
    // Both do nothing while the host gave no such service.
    void httpPost(const std::string& target, const std::string& url, const std::string& data,
                  const std::string& contentType);
    void httpGet(const std::string& target, const std::string& url);

    // Steps the main offers its pages and the dialog.
    void onStart();
    void showErrorProtocol();
    void copyErrorProtocol();
    void showUnclassifiedError();
    void showNotCompletelyVisible();

    // The banking account of the run. Each settles the account through the
    // security box and then hands `next` to the dialog, or shows a choice
    // page whose Next button runs the matching on...Chosen step.
    // For signing: the one account that matches the page's data (on a key
    // file without bank keys also the only account there is); several
    // matches are offered; none raises BankNotFoundException.
    void selectBankingAccountForSigning(const GuiButtonCallbackPtr& next);
    void onBankingAccountChosen();
    // For an initialisation: the one account that matches exactly, else a
    // choice among the medium's records, else a new account. With
    // AccountWrite::Held the choice is only selected: the page's country and
    // bank code or the new account reach the medium when the mode calls
    // writeHeldInitializationAccount, so a run refused before that leaves
    // the medium as it was.
    enum class AccountWrite { AtOnce, Held };
    void offerBankingAccountChoice(const GuiButtonCallbackPtr& next,
                                   AccountWrite write = AccountWrite::AtOnce);
    void onInitializationAccountChosen();
    // Whether the held choice is a new account: no account of the medium is
    // selected until it is written.
    bool isNewInitializationAccountHeld() const;
    // Writes the held choice of the initialisation; nothing when none is
    // held.
    void writeHeldInitializationAccount();
    // Writes "NewCountryCode", "NewBankCode", "NewCommunicationAddress" and
    // "NewUserID" to the selected account where they differ from it.
    void applyNewAccountData();
    // Has the bank's signature over the parameters verified; raises the
    // verifier's exception when it is not valid. `option` is 1 when the bank
    // signing key need not be validated first.
    void verifyBankSignature(int32_t option);
    // Prints the letter through a printer of the dialog, with the job title
    // of message IniLetterPrintJobName. False when the printer refused to
    // begin; failures of the print run (the print dialog cancelled, the job
    // refused) reach the mode.
    bool printDocument(const IniLetter& letter);

    bool hasModeFlag(std::string_view flag) const;
    bool isMode(std::string_view mode) const;
    bool hasInputParameter(std::string_view name) const;
    const SecurityApi::HeapObjectPtr<InputParameters>& getInputParameters() const noexcept
    {
        return inputParameters_;
    }
    const SecurityApi::HeapObjectPtr<OutputParameters>& getOutputParameters() const noexcept
    {
        return outputParameters_;
    }
    const SecurityApi::HeapObjectPtr<AbstractPluginGui>& getGui() const noexcept { return gui_; }
    const SecurityApi::HeapObjectPtr<SecurityBoxFactory>& getSecurityBoxFactory() const noexcept
    {
        return securityBoxFactory_;
    }
    int32_t getBrowserType() const noexcept { return browserType_; }
    // The asynchronous XML POST of the host, for the modes that talk to the
    // bank's server; null when the host gave none.
    const BrowserCallbacks::HttpPostXmlService& getHttpPostXmlService() const noexcept
    {
        return httpPostXml_;
    }
    const std::string& getUserAgent() const noexcept { return userAgent_; }
    GuiString resolveMsg(const Optional<Msg>& message);
    // A clone of the retry step; empty when the mode set none.
    GuiButtonCallbackPtr cloneRetryCallback() const { return retryStep_; }
    void setRetryCallback(const GuiButtonCallbackPtr& step) { retryStep_ = step; }
    // The step of the automatic Cancel button, for pages that offer it
    // themselves.
    const GuiButtonCallbackPtr& getCancelCallback() const noexcept { return cancelStep_; }
    // The page shown last, under the names the modes know them by: the
    // "title" is the page's main message, the "message" its status line.
    Optional<Msg> getLastTitle() const { return lastMessage_; }
    Optional<Msg> getLastMessage() const { return lastStatus_; }

    // The return code that ends a run for an exception of the parameter
    // checks: 901 missing, 903 invalid format, 904 not allowed, the carried
    // code of TerminatePluginException; unset for every other exception.
    static Optional<int32_t> parameterErrorCode(const SecurityApi::BaseException& exception);

protected:
    // Keeps the factory, the parameters and the logger; the results start
    // with the page's "AdditionalPostData" and this deliverable's identity.
    PluginMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
               SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
               SecurityApi::HeapObjectPtr<Logger> logger);

    // A step bound to a member function of this main.
    GuiButtonCallbackPtr makeStep(Step step);

private:
    enum class MiddleButton { None, Automatic, Given };

    // Resolves, traces and hands one page to the dialog; does not remember
    // it.
    void
    showPageRecord(const Optional<Msg>& message, const Optional<Msg>& status,
                   const Optional<InputField>& inputField, const GuiString& initialText,
                   const SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<GuiString>>& comboBox,
                   const Optional<ButtonType>& firstType, const GuiButtonCallbackPtr& firstStep,
                   MiddleButton middle, const Optional<ButtonType>& middleType,
                   const GuiButtonCallbackPtr& middleStep, const Optional<ButtonType>& thirdType,
                   const GuiButtonCallbackPtr& thirdStep, int monospace, int layout);
    void remember(const Optional<Msg>& message, const Optional<Msg>& status);
    // Makes the account the box's current one.
    void selectAccount(BaseSecurityBox& box, const SecurityApi::BankingAccount& account);
    // Bank code, " : " and user id (an empty one as "<" EmptyUser ">").
    GuiString accountEntry(const SecurityApi::BankingAccount& account);
    void addAccountForInitialization(BaseSecurityBox& box);
    // The held or immediate parts of an initialisation's account choice.
    void addOrHoldNewAccount(BaseSecurityBox& box);
    void writePageCodes(BaseSecurityBox& box);
    // The choice page over the accounts, whose Next button runs the step;
    // with `recordsToo` an incomplete record shows as "<" EmptyAccount ">".
    void showAccountChoice(int32_t messageId,
                           const std::vector<SecurityApi::BankingAccount>& accounts,
                           bool recordsToo, Step chosenStep);
    // The account of the selected entry; null when none is selected.
    const SecurityApi::BankingAccount* chosenAccount();
    // Back with the back target, else Cancel with the cancel step, else
    // nothing.
    void chooseMiddleButton(const GuiButtonCallbackPtr& firstStep,
                            const GuiButtonCallbackPtr& thirdStep, Optional<ButtonType>& type,
                            GuiButtonCallbackPtr& step) const;
    void checkParameters();
    void startMode();
    void postResponse();
    void fillKeyFromCertificate(std::string_view certificate, std::string_view modulus,
                                std::string_view exponent);
    bool lowerCaseResponseNames() const;

    // Declared in this order so that they are released in the reverse one.
    SecurityApi::HeapObjectPtr<AbstractPluginGui> gui_;
    int32_t browserType_ = BrowserType::NativeMessaging;
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters_;
    std::string userAgent_;
    BrowserCallbacks::HttpPostService httpPost_;
    BrowserCallbacks::HttpGetService httpGet_;
    BrowserCallbacks::HttpPostXmlService httpPostXml_;
    bool backTargetSet_ = false;
    GuiButtonCallbackPtr backTarget_;
    bool noCancelButton_ = false;
    GuiButtonCallbackPtr cancelStep_;
    SecurityApi::HeapObjectPtr<OutputParameters> outputParameters_;
    GuiButtonCallbackPtr retryStep_;
    SecurityApi::HeapObjectPtr<MsgResolver> msgResolver_;

protected:
    // The banking-account choice: the offered accounts by combo-box index
    // and the step that continues with the chosen one.
    std::map<int32_t, SecurityApi::BankingAccount> accountsByIndex_;
    GuiButtonCallbackPtr accountStep_;
    // What an initialisation's held account choice still has to write.
    enum class HeldAccount { None, PageCodes, NewAccount };
    AccountWrite accountWrite_ = AccountWrite::AtOnce;
    HeldAccount heldAccount_ = HeldAccount::None;

private:
    SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory_;
    Optional<Msg> lastMessage_;
    Optional<Msg> lastStatus_;
};

} // namespace ZeroradaRudazazUdozar
