#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameterChecker.h"
#include "Core/PluginMain.h"
#include "Dialog/ButtonType.h"
#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/Msg.h"
#include "Dialog/Optional.h"
#include "Dialog/WinCertContext.h"
#include "Dialog/WinCertStore.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/SystemStoreSecurityBoxFactory.h"

#include <exception>

namespace ZeroradaRudazazUdozar {

// The base of the modes that sign with a certificate of the user's store:
// the first page, the choice of the certificate ("UserSignKeyCertSha1Digest"
// or the only or chosen certificate with a private key), the certificate
// box, and the mapping of every failure to a return code or an error page.
class SystemStoreMain : public PluginMain {
public:
    ~SystemStoreMain() override;

    bool isSecurityBoxReady() override { return false; }
    void releaseSecurityBox() override {}
    void abort() override {}
    void prepareStart() override {}
    void start() override;
    void finish() override;
    // No store step may ask: the certificate store is neither a key file
    // nor a card.
    bool isKeyFileMode() const override;
    void handlePendingException() override;
    void cleanup() override {}
    // SimpleException "securityBox not created" before the certificate step.
    SecurityApi::HeapObjectPtr<BaseSecurityBox> getSecurityBox() override;

    // The certificate step, run by the first page's button.
    void findUserCertificate();
    // Makes the box for the certificate, writes "UserSignKeyCertSha1Digest"
    // and runs the continuation.
    void createSecurityBox(const SecurityApi::HeapObjectPtr<WinCertContext>& certificate);

    // Rethrows a failure of the bank-signature check as the store's modes
    // report it. The certificate store keeps no bank keys, so the bank's key
    // always comes from its certificate: a signature that does not verify
    // with it becomes InvalidSignatureException, a wrong bank signature like
    // any other. Every other failure goes on unchanged.
    [[noreturn]] static void rethrowBankSignatureFailure(const std::exception_ptr& failure);

protected:
    SystemStoreMain(SecurityApi::HeapObjectPtr<SecurityBoxFactory> securityBoxFactory,
                    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                    SecurityApi::HeapObjectPtr<Logger> logger);

    // The mode's own work, with the capabilities of the parameter check.
    virtual void startMode(const ModeCheckOptions& capabilities) = 0;
    // Runs before the output log; nothing in the modes so far.
    virtual void finishMode() = 0;

    // Shows the first page; its button (Sign when "SignButtonLabel" is
    // given) runs the certificate step, then the continuation.
    void startWithPage(GuiButtonCallbackPtr continuation, const Optional<Msg>& pageMessage,
                       const Optional<ButtonType>& buttonType);
    // The certificate step at once, then the continuation.
    void startWithoutPage(GuiButtonCallbackPtr continuation);

    // Checks the bank's signature over the parameters with the key of
    // "BankSignKeyCertificate", failures mapped as above.
    void verifyStoreBankSignature();

    // The factory that PluginMain keeps, as the certificate-store factory it
    // is.
    SystemStoreSecurityBoxFactory& getSystemStoreFactory() const;

private:
    void showMappedErrorPage(const Msg& message, bool copyTrace, const GuiButtonCallbackPtr& retry,
                             const std::string& detail);
    void retryStart();

    GuiButtonCallbackPtr continuation_;
    Optional<Msg> pageMessage_;
    Optional<ButtonType> buttonType_;
    SecurityApi::HeapObjectPtr<WinCertStore> certificateStore_;
    SecurityApi::HeapObjectPtr<BaseSecurityBox> securityBox_;
};

} // namespace ZeroradaRudazazUdozar
