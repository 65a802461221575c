/*
 * Fits a certificate into the general security-box interface, answering many questions with inline
 * constants that need neither the certificate nor a helper thread. These constants tell callers
 * which groups of operations to leave alone, because the matching methods may throw. The public
 * signing methods resolve their optional type through authParameters() or digitalParameters() and
 * pass the result to signOnHelperThread(). The three members are filled by the constructor and
 * then only read, so a box stays with one certificate and one default method.
 */
#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/WinCertContext.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/HelperThreadInvoker.h"
#include "SecurityBox/SignatureParameters.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The security box of a certificate of the user's store: no medium, no
// bank data, no PIN. It offers the certificate's thumbprint, RSA key and
// encoding, and signs with the certificate's private key on the dialog's
// helper thread, so that windows of the key's provider get a thread of
// their own.
class SystemStoreSecurityBox final : public BaseSecurityBox {
public:
    // Without a security method the box signs with X001/A005.
    SystemStoreSecurityBox(SecurityApi::HeapObjectPtr<WinCertContext> certContext,
                           const Optional<SecurityMethod>& securityMethod, SignatureKind kind,
                           SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                           SecurityApi::HeapObjectPtr<Logger> logger,
                           SecurityApi::HeapObjectPtr<HelperThreadInvoker> helperThreadInvoker);
    ~SystemStoreSecurityBox() override;

    // Static because the constructor calls it while the members are still being initialised; it
    // must not come to depend on object state.
    static SecurityMethod chooseSecurityMethod(const Optional<SecurityMethod>& securityMethod);

    void setCardReaderShared(bool shared) override;
    // The bank side is absent throughout: this answer, the store answers below and the bank key
    // number and version of 0 belong together and should be changed together.
    bool isBankKeySupported() override { return false; }
    bool isMediumStoreSupported() override { return false; }
    bool isBankKeyStoreSupported() override { return false; }
    bool isUserIdSupported() override { return false; }
    bool isBankAccountSupported() override { return false; }
    std::string getMediaId() override;
    CardReaderClass getCardReaderClass() override;
    ByteArray getSecoderCardReaderId() override;
    bool isChipCard() override { return false; }
    // True although there is no user id: the certificate's thumbprint takes the place of the
    // customer system id in getCustSysId().
    bool isCustSysIdSupported() override { return true; }
    std::string getCustSysId() override;
    // Key numbers and versions are constantly 0, so they cannot tell two keys or two certificates
    // apart; getMediaId() can.
    int32_t getUserSignKeyNumber() override { return 0; }
    int32_t getUserSignKeyVersion() override { return 0; }
    int32_t getUserDigSignKeyNumber() override { return 0; }
    int32_t getUserDigSignKeyVersion() override { return 0; }
    // Goes with signDigitally(), its hash variants and the getters of the separate
    // digital-signature key, all of which throw. signDig() and signHashValueDig() work regardless
    // of this answer.
    bool supportsDigitalSignature() override { return false; }
    std::string getCardType() override { return "SystemToken"; }
    SecurityMethod parseSecurityMethod(const std::string& text) override;
    bool isValidSecurityMethod(const std::string& text) override;
    SecurityMethod getSecurityMethod() override { return securityMethod_; }
    // Country code and bank code are fixed texts, not read from the certificate, so they are the
    // same for every box of this class.
    std::string getCountryCode() override { return "280"; }
    std::string getBankCode() override { return "99999999"; }
    std::string getUserId() override { return {}; }
    // False means no encryption key of its own: the modulus and exponent getters for that key
    // answer with the values of the signature key.
    bool isUserCiphKeySupported() override { return false; }
    bool isSignatureCounterSupported() override { return false; }
    // Signing does not advance this value or the next one; both stay 0 however many signatures the
    // box has made.
    int32_t getSignatureCounter() override { return 0; }
    int32_t getDigitalSignatureCounter() override { return 0; }
    bool isDesMedium() override { return false; }
    int32_t getBankSignKeyNumber() override { return 0; }
    int32_t getBankSignKeyVersion() override { return 0; }
    // The Aut and Dig variants share the whole signing path. They differ in which half of the
    // security method steps in when the type is left empty.
    ByteArray signAut(const ByteArray& data, const Optional<AuthSignatureType>& type) override;
    ByteArray signDig(const ByteArray& data, const Optional<DigitalSignatureType>& type) override;
    ByteArray signHashValueAut(const ByteArray& hashValue,
                               const Optional<AuthSignatureType>& type) override;
    ByteArray signHashValueDig(const ByteArray& hashValue,
                               const Optional<DigitalSignatureType>& type) override;
    ByteArray computeHashValueAut(const ByteArray& data,
                                  const Optional<AuthSignatureType>& type) override;
    ByteArray computeHashValueDig(const ByteArray& data,
                                  const Optional<DigitalSignatureType>& type) override;
    ByteArray signDigitally(const ByteArray& data,
                            const Optional<DigitalSignatureType>& type) override;
    ByteArray signHashValueDigitally(const ByteArray& hashValue,
                                     const Optional<DigitalSignatureType>& type) override;
    ByteArray computeHashValueDigitally(const ByteArray& data,
                                        const Optional<DigitalSignatureType>& type) override;
    bool verifySignature(const ByteArray& data, const ByteArray& signature,
                         bool unchecked) override;
    // Both activity answers are constants; no state of the key or the certificate is looked up for
    // them.
    bool isUserSignKeyActive() override { return true; }
    bool isUserCiphKeyActive() override { return true; }
    PublicKeyRSA getPublicUserSignKey() override;
    // The box knows no key waiting to replace the current one, so the getters with New in their
    // name, for keys and certificates alike, throw NotSupportedException.
    PublicKeyRSA getNewPublicUserSignKey() override;
    std::string getPublicUserSignKeyModulus() override;
    std::string getPublicUserSignKeyExponent() override;
    PublicKeyRSA getPublicUserCiphKey() override;
    PublicKeyRSA getNewPublicUserCiphKey() override;
    std::string getPublicUserCiphKeyModulus() override;
    std::string getPublicUserCiphKeyExponent() override;
    PublicKeyRSA getPublicUserDigSignKey() override;
    PublicKeyRSA getNewPublicUserDigSignKey() override;
    std::string getPublicUserDigSignKeyModulus() override;
    std::string getPublicUserDigSignKeyExponent() override;
    bool isCertificateSupported() override { return true; }
    // Holds for each box because the certificate is handed in at construction;
    // getUserSignKeyCertificate() returns its encoding.
    bool hasUserSignKeyCertificate() override { return true; }
    ByteArray getUserSignKeyCertificate() override;
    ByteArray getNewUserSignKeyCertificate() override;
    ByteArray getUserDigSignKeyCertificate() override;
    ByteArray getNewUserDigSignKeyCertificate() override;
    // Constant false, matching the PIN checks and limits below, which throw when called.
    bool isPinSet() override { return false; }
    bool isPinValid(const ByteArray& pin) override;
    bool isNewPinValid(const ByteArray& pin) override;
    bool isDigitalPinValid(const ByteArray& pin) override;
    bool isNewDigitalPinValid(const ByteArray& pin) override;
    int32_t getMinPinLength() override;
    int32_t getMaxPinLength() override;
    bool isPinNumeric() override;
    int32_t getMinDigitalPinLength() override;
    int32_t getMaxDigitalPinLength() override;
    bool isDigitalPinNumeric() override;

private:
    // Blocks the caller until the helper thread has delivered the signature. Both the certificate
    // context and the invoker must be set by then.
    ByteArray signOnHelperThread(const ByteArray& data, bool isHashValue,
                                 const SignatureParameters& params);
    SignatureParameters authParameters(const Optional<AuthSignatureType>& type) const;
    SignatureParameters digitalParameters(const Optional<DigitalSignatureType>& type) const;

    // Source of the identity, the key parts, the encoded certificate and the provider used for
    // signing. It is never replaced after construction.
    SecurityApi::HeapObjectPtr<WinCertContext> certContext_;
    // Supplies the signature type for calls that name none; a type passed to a single call does
    // not alter it.
    SecurityMethod securityMethod_;
    // Needed only for signing, so the other getters work without touching it.
    SecurityApi::HeapObjectPtr<HelperThreadInvoker> helperThreadInvoker_;
};

} // namespace ZeroradaRudazazUdozar
