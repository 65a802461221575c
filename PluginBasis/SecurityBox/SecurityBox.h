#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Media/MediaFactory.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/RsaPublicKey.h"
#include "Dialog/AbstractStatusCallback.h"
#include "SecurityBox/BaseSecurityBox.h"
#include "SecurityBox/SecurityMethodChecker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The box over a medium of the security library: every chip card and key
// file. It answers the medium-independent operations once, over whatever
// MediaFactory the derived box starts in initMedium, and keeps what the
// medium asks back for while it works: the PINs and PUKs the mode hands
// over, the selected bank account and the mode's GUI event handler.
//
// The medium is started lazily: each operation that needs it calls
// initMedium first while no factory is held, and asks the factory for the
// medium and its companions anew every time. releaseMedium drops the
// factory; PINs, the selected account and the recorded texts survive it.
//
// With a Logger every medium operation writes one info line after the
// start and before the medium is asked. No PIN ever reaches the trace.
class SecurityBox : public BaseSecurityBox {
public:
    using KeyIdentifier = SecurityApi::KeyIdentifier;
    using MediaFactory = SecurityApi::MediaFactory;
    using CallBackContainer = SecurityApi::CallBackContainer;

    ~SecurityBox() override;

    // --- Identity and user data of the selected bank account

    std::string getMediaId() override;
    std::string getCustSysId() override;
    // "{EmptyUser}" on the medium reads as the empty user id.
    std::string getUserId() override;
    void setUserId(const std::string& userId) override;
    void setCustSysId(const std::string& custSysId) override;
    std::vector<std::string> getCustomerIds() override;
    BankingAccount getSelectedBankAccount() override;

    // --- The user's keys of the selected bank account

    int32_t getUserSignKeyNumber() override;
    int32_t getUserSignKeyVersion() override;
    int32_t getUserCiphKeyNumber() override;
    int32_t getUserCiphKeyVersion() override;
    // Numbers first: signing number and version, cipher number and version,
    // digital-signature number and version.
    void updateUserKeyInfo(int32_t signNumber, int32_t signVersion, int32_t ciphNumber,
                           int32_t ciphVersion, int32_t digSignNumber,
                           int32_t digSignVersion) override;
    // The digital-signature key operations fail with NotSupportedException
    // on a medium without that key.
    int32_t getUserDigSignKeyNumber() override;
    int32_t getUserDigSignKeyVersion() override;
    // Whether the medium holds a user digital-signature key.
    bool supportsDigitalSignature() override;
    // A DES card has no RSA user keys; several key operations answer a fixed
    // value for it without asking the medium.
    bool isDesMedium() override;
    bool isUserSignKeyActive() override;
    bool isUserCiphKeyActive() override;
    PublicKeyRSA getPublicUserSignKey() override;
    PublicKeyRSA getNewPublicUserSignKey() override;
    std::string getPublicUserSignKeyModulus() override;
    std::string getPublicUserSignKeyExponent() override;
    PublicKeyRSA getPublicUserCiphKey() override;
    PublicKeyRSA getNewPublicUserCiphKey() override;
    // Empty when the medium has no user cipher key.
    std::string getPublicUserCiphKeyModulus() override;
    std::string getPublicUserCiphKeyExponent() override;
    PublicKeyRSA getPublicUserDigSignKey() override;
    PublicKeyRSA getNewPublicUserDigSignKey() override;
    std::string getPublicUserDigSignKeyModulus() override;
    std::string getPublicUserDigSignKeyExponent() override;
    // Each key is activated on its own: a key that fails is traced as a
    // warning and the next one is still tried.
    void activateUserKeys() override;
    void activateNewUserKeys() override;
    // Bit length of the digital-signature key's modulus; 0 on a DES card.
    int32_t getUserDigSignKeyBitLength();

    // --- Keys and counters

    bool isUserCiphKeySupported() override;
    bool isSignatureCounterSupported() override;
    // 0 when the medium keeps no signature counter.
    int32_t getSignatureCounter() override;
    int32_t getDigitalSignatureCounter() override;
    int32_t getLastPinRetryCounter() override;

    // --- Stored secrets; none of these starts the medium

    void setPin(const ByteArray& pin) override;
    void setDigitalPin(const ByteArray& pin) override;
    bool isPinSet() override;
    void setPuk(const ByteArray& puk) override;
    void setDigitalPuk(const ByteArray& puk) override;
    // Whether the length lies within the medium's PUK bounds (inclusive).
    bool isPukValid(const ByteArray& puk) override;
    bool isDigitalPukValid(const ByteArray& puk) override;
    int32_t getMinPukLength() override;
    int32_t getMaxPukLength() override;
    int32_t getMinDigitalPukLength() override;
    int32_t getMaxDigitalPukLength() override;

    // --- The bank's public keys of the selected account

    int32_t getBankSignKeyNumber() override;
    int32_t getBankSignKeyVersion() override;
    int32_t getBankCiphKeyNumber() override;
    int32_t getBankCiphKeyVersion() override;
    // Empty on a DES card.
    PublicKeyRSA getBankSignKey() override;
    PublicKeyRSA getBankCiphKey() override;
    void setBankSignKey(const PublicKeyRSA& key) override;
    void setBankSignKey(const ByteArray& modulus, const ByteArray& exponent, int32_t number,
                        int32_t version, const std::string& name) override;
    void setBankCiphKey(const PublicKeyRSA& key) override;
    void setBankCiphKey(const ByteArray& modulus, const ByteArray& exponent, int32_t number,
                        int32_t version, const std::string& name) override;
    // Has the medium record the key as validated.
    void activateBankSignKey() override;
    void activateBankCiphKey() override;

    // --- PIN operations; the medium asks for the PINs through the callbacks

    bool isPinInitial() override;
    bool isDigitalPinInitial() override;
    // Whether the user types a transport PIN that the medium replaces.
    bool isTransportPinSupported() override;
    bool isDigitalTransportPinSupported() override;
    void changeTransportDigitalPin() override;
    void changeTransportPin() override;
    // The PINs the medium asks for to confirm a new PIN or signature PIN,
    // after the box's rule for a new one, isNewPinValid or
    // isNewDigitalPinValid (MalformedPinException otherwise).
    void setNewPin(const ByteArray& pin) override;
    void setNewDigitalPin(const ByteArray& pin) override;
    int32_t getMinDigitalPinLength() override;
    int32_t getMaxDigitalPinLength() override;
    bool isDigitalPinNumeric() override;
    bool hasDigitalPin() override;
    bool isPinChangeSupported() override;
    // False without asking further when the medium has no digital PIN.
    bool isDigitalPinChangeSupported() override;
    void verifyPin() override;
    void changePin() override;
    void changeDigitalPin() override;

    // --- Signing and verification with the keys of the selected account

    // The AUT and DIG forms sign with the user signing key, the "digitally"
    // forms with the user digital-signature key; the variant turns the type
    // into the medium's signature.
    ByteArray signAut(const ByteArray& data, const Optional<AuthSignatureType>& type) override;
    ByteArray signDig(const ByteArray& data, const Optional<DigitalSignatureType>& type) override;
    ByteArray signHashValueAut(const ByteArray& hashValue,
                               const Optional<AuthSignatureType>& type) override;
    ByteArray signHashValueDig(const ByteArray& hashValue,
                               const Optional<DigitalSignatureType>& type) override;
    ByteArray signDigitally(const ByteArray& data,
                            const Optional<DigitalSignatureType>& type) override;
    ByteArray signHashValueDigitally(const ByteArray& hashValue,
                                     const Optional<DigitalSignatureType>& type) override;
    // A check that fails by SimpleException counts as an invalid signature;
    // other exceptions reach the caller.
    bool verifySignature(const ByteArray& data, const ByteArray& signature,
                         bool unchecked) override;

    // --- Bank accounts on the medium

    void selectBankAccount(const std::string& countryCode, const std::string& bankCode,
                           const std::string& userId) override;
    void selectBankAccount(int32_t position) override;
    BankingAccount getBankAccount() override;
    void selectBankAccountByBankCodePattern(const std::string& countryCode,
                                            const std::string& bankCodePattern,
                                            const std::string& userId) override;
    void addBankAccount(const std::string& countryCode, const std::string& bankCode,
                        const std::string& communicationAddress) override;
    std::vector<BankingAccount> getBankAccounts(const std::string& countryCode,
                                                const std::string& bankCode,
                                                const std::string& userId,
                                                const std::string& bankCodeList,
                                                const std::string& bankCodePattern) override;
    // The entries with bank code and country code, as the medium reads them.
    std::vector<BankingAccount> getBankAccounts() override;
    // One item per record; an unreadable record gives an empty account.
    std::vector<BankingAccount> getAllBankAccounts() override;
    // A missing record is no error. Deleting the selected entry clears the
    // selection.
    void deleteBankAccount(int32_t position) override;
    // When the new entry cannot be added, the old one is put back.
    void writeBankAccount(int32_t position, const std::string& countryCode,
                          const std::string& bankCode, const std::string& userId,
                          const std::string& communicationAddress, const std::string& custSysId,
                          const ByteArray& bankSignKeyModulus, const ByteArray& bankSignKeyExponent,
                          int32_t bankSignKeyNumber, int32_t bankSignKeyVersion,
                          const ByteArray& bankCiphKeyModulus, const ByteArray& bankCiphKeyExponent,
                          int32_t bankCiphKeyNumber, int32_t bankCiphKeyVersion,
                          const std::string& bankSignKeyName,
                          const std::string& bankCiphKeyName) override;

    // --- Bank access data and bank-key replacement

    std::string getCountryCode() override;
    std::string getBankCode() override;
    void setCommunicationAddress(const std::string& address) override;
    std::string getCommunicationAddress() override;
    void setCommunicationAddressAddOn(const std::string& addOn) override;
    std::string getCommunicationAddressAddOn() override;
    void setCommunicationService(int32_t service) override;
    int32_t getCommunicationService() override;
    void setSystemId(const std::string& systemId) override;
    std::string getSystemId() override;
    // Store the new bank key under the old key's name and mark it validated;
    // nothing is done on a DES card.
    void updateBankSignKey(const ByteArray& modulus, const ByteArray& exponent, int32_t number,
                           int32_t version) override;
    void updateBankCiphKey(const ByteArray& modulus, const ByteArray& exponent, int32_t number,
                           int32_t version) override;
    // Customer ids are only added, never removed.
    void updateBankAccount(const std::string& userId, const std::string& custSysId,
                           const std::string& communicationAddress,
                           const std::string& communicationAddressAddOn,
                           int32_t communicationService,
                           const std::vector<std::string>& customerIds) override;
    KeyState getKeyState() override;

    // --- User certificates, hash values and medium queries

    // Only card boxes know their reader and card type.
    CardReaderClass getCardReaderClass() override;
    ByteArray getSecoderCardReaderId() override;
    std::string getCardType() override;
    SecurityMethod getSecurityMethod() override;
    // Hashes in software for the given type, or the box's own, never with the
    // EBICS hashing filter.
    ByteArray computeHashValueAut(const ByteArray& data,
                                  const Optional<AuthSignatureType>& type) override;
    ByteArray computeHashValueDig(const ByteArray& data,
                                  const Optional<DigitalSignatureType>& type) override;
    ByteArray computeHashValueDigitally(const ByteArray& data,
                                        const Optional<DigitalSignatureType>& type) override;
    bool isCertificateSupported() override;
    // The certificates of the user's keys; empty when the medium has none.
    ByteArray getUserSignKeyCertificate() override;
    ByteArray getNewUserSignKeyCertificate() override;
    ByteArray getUserDigSignKeyCertificate() override;
    ByteArray getNewUserDigSignKeyCertificate() override;

    // --- The medium

    // Forgets the started medium; the next operation that needs it starts it
    // again.
    void releaseMedium() override;

    // --- What the HBCI and EBICS variants add

    virtual ByteArray computeAutSignature(const KeyIdentifier& key, const ByteArray& data,
                                          const Optional<AuthSignatureType>& type) = 0;
    virtual ByteArray computeAutSignatureOfHashValue(const KeyIdentifier& key,
                                                     const ByteArray& hashValue,
                                                     const Optional<AuthSignatureType>& type) = 0;
    virtual ByteArray computeDigSignature(const KeyIdentifier& key, const ByteArray& data,
                                          const Optional<DigitalSignatureType>& type) = 0;
    virtual ByteArray
    computeDigSignatureOfHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                   const Optional<DigitalSignatureType>& type) = 0;
    // `unchecked` skips the medium's check that the bank key is validated.
    virtual bool verifySignatureWithKey(const KeyIdentifier& key, const ByteArray& data,
                                        const ByteArray& signature, bool unchecked) = 0;
    virtual SecurityApi::HeapObjectPtr<SecurityMethodChecker>
    createSecurityMethodChecker(SecurityApi::HeapObjectPtr<Logger> logger) = 0;

    // --- The medium's callbacks; the context is the box

    // Maps the medium's status codes to GUI events of the mode; nothing the
    // mode's handler throws reaches the medium.
    static void secapiStatusCallback(void* context, int32_t status);
    // Turns the medium's reports of a rejected keypad entry into the mode's
    // exceptions; answers 0 to everything else.
    static int32_t secapiMediumCallback(void* context, int32_t code);
    // Answers a PIN request from the stored PIN values.
    static int32_t secapiGetPINCallback(void* context, int32_t request,
                                        CallBackContainer::PinAllocator allocate, char** pin);
    static void secapiLogCallback(void* context, const CallBackContainer::TraceRecord& record);

protected:
    // Switches the security library's messages to English for the process.
    SecurityBox(SecurityMethod securityMethod, SignatureKind signatureKind,
                SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                const AbstractStatusCallback* guiEventCallback,
                SecurityApi::HeapObjectPtr<Logger> logger);

    // The factory of the started medium, starting it first when none is held.
    MediaFactory& mediaFactory();
    // What initMedium stores once the medium runs.
    void setMediaFactory(SecurityApi::HeapObjectPtr<MediaFactory> factory, int32_t mediumType);
    int32_t getMediumType() const noexcept { return mediumType_; }
    bool hasMediaFactory() const noexcept { return factory_ != nullptr; }

    // The derived box fills it with the four callbacks and hands copies to
    // every factory it creates.
    CallBackContainer& callBackContainer() noexcept { return callBackContainer_; }
    // The four callbacks with this box as context, bound to its life time.
    CallBackContainer makeCallBackContainer();

    const BankingAccount& bankAccount() const noexcept { return bankAccount_; }
    void setBankAccount(const BankingAccount& account) { bankAccount_ = account; }
    // Recorded by an account selection while the medium keeps no accounts.
    void recordBankAccess(const std::string& countryCode, const std::string& bankCode,
                          const std::string& userId);

    // One info line when a Logger is set.
    void trace(const std::string& text) const;

    // The stored password and new password (both sensitive), for the
    // operations that build a password of their own or give a new file the
    // password of the file it replaces. storeNewPin skips the format check of
    // setNewPin: the value is one the medium already took.
    const ByteArray& storedPin() const noexcept { return pin_; }
    const ByteArray& storedNewPin() const noexcept { return verificationPin_; }
    void storeNewPin(const ByteArray& pin)
    {
        verificationPin_.setSensitive();
        verificationPin_ = pin;
        verificationPin_.setSensitive();
    }

    // For a variant that settles the method once it knows its medium.
    void setSecurityMethod(SecurityMethod securityMethod)
    {
        securityMethod_ = std::move(securityMethod);
    }

private:
    using KeyGetter = SecurityApi::HeapObjectPtr<KeyIdentifier> (SecurityApi::KeyManager::*)(
        const BankingAccount&);
    struct KeyInfoTexts;
    struct PublicKeyTexts;

    SecurityApi::HeapObjectPtr<KeyIdentifier> keyOf(MediaFactory& factory, KeyGetter getter);
    int32_t readKeyInfo(const KeyInfoTexts& texts);
    PublicKeyRSA readPublicKey(const PublicKeyTexts& texts);
    std::string readPublicKeyPart(const PublicKeyTexts& texts, bool modulus);
    // Raises NotSupportedException when the medium has no digital-signature
    // key.
    void requireDigitalSignature();
    bool isUserKeyActive(bool signingKey);
    // One activation attempt; its failure is traced as a warning.
    void tryActivate(MediaFactory& factory, KeyGetter getter, const char* activated);
    void traceSelectedBankAccount();
    // Selects an entry just added, with the record number the medium gave it.
    void selectAdded(const BankingAccount& account);
    // After an entry before the selected one was deleted: the selection
    // takes the record where the medium now holds `selected`.
    void followSelected(SecurityApi::BankManager& banks, const BankingAccount& selected);

    // Has the medium replace the selected account's entry by `changed`, then
    // selects `changed`.
    void replaceBankAccount(BankingAccount changed);
    SecurityApi::HeapObjectPtr<KeyIdentifier> bankKeyOf(MediaFactory& factory, bool signingKey);
    void updateBankKey(bool signingKey, const ByteArray& modulus, const ByteArray& exponent,
                       int32_t number, int32_t version);
    const ByteArray& pinFor(int32_t request, const char*& name) const;
    struct CertificateTexts;
    ByteArray readUserCertificate(const CertificateTexts& texts);

    SecurityApi::HeapObjectPtr<MediaFactory> factory_;
    int32_t mediumType_ = 0;
    std::string countryCode_;
    std::string bankCode_;
    std::string userId_;
    BankingAccount bankAccount_;
    ByteArray pin_;
    ByteArray verificationPin_;
    ByteArray digitalPin_;
    ByteArray digitalVerificationPin_;
    ByteArray puk_;
    ByteArray digitalPuk_;
    CallBackContainer callBackContainer_;
    SecurityMethod securityMethod_;
    std::unique_ptr<AbstractStatusCallback> guiEventCallback_;
    bool pinSet_ = false;
};

// The public key of an X.509 certificate.
SecurityApi::RsaPublicKey getRsaPublicKeyFromCertificate(const SecurityApi::ByteArray& certificate);

} // namespace ZeroradaRudazazUdozar
