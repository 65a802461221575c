/*
 * Answers a security box's questions from a plain record, so that code which signs or chooses
 * accounts can be tested without a real medium. A test fills the record, passes it to the box and
 * hands the box to the code under test, then looks at the results and the recorded calls.
 * Overrides with an inline body read the record afresh at each call, so a change between two calls
 * shows in the next answer. The record checks nothing: a support flag and the value it is about
 * are independent, and contradictory settings are passed on as they stand.
 */
#pragma once

#include "SecurityBox/BaseSecurityBox.h"
#include "support/RsaKeyMaker.h"

#include <string>
#include <vector>

namespace ZsTest {

// What a SigningTestBox answers.
struct SigningTestMedium {
    // Independent of cardType: by default the box denies being a chip card and still reports
    // "SECCOS6" as its card type. A test of chip-card behaviour has to set this flag itself.
    bool chipCard = false;
    // One flag drives both queries, so a medium that supports bank keys but has no store for them
    // can't be described with this record alone.
    bool bankKeys = true;     // isBankKeySupported, isBankKeyStoreSupported
    bool userKeyInfo = true;  // isMediumStoreSupported
    // Also answers isUserIdSupported: switching accounts off makes the user id unsupported as
    // well.
    bool bankAccounts = true; // isBankAccountSupported
    bool des = false;         // isDesMedium
    bool digitalKey = true;   // supportsDigitalSignature
    bool cipherKey = false;   // isUserCiphKeySupported
    bool signatureCounter = true;
    bool custSysId = true;
    // Also answers hasUserSignKeyCertificate. It does not guard the certificate getters, which
    // hand out their arrays even while this is false.
    bool certificates = false; // isCertificateSupported
    bool pinSet = true;
    bool pinInitial = false;
    // Starts out true while pinInitial starts out false, so a default box has a signing PIN
    // already changed and a digital PIN still to be changed. Tests that need a ready digital key
    // must clear it.
    bool digitalPinInitial = true;
    bool userSignKeyActive = true;
    bool userCiphKeyActive = true;
    bool annexADisabled = false;
    // The two counters start at different values, so code that reads the wrong one gives 17 where
    // 41 is expected.
    int32_t counter = 41;
    int32_t digitalCounter = 17;
    std::string mediaId = "00A1B2C3D4";
    ZeroradaRudazazUdozar::CardReaderClass readerClass =
        ZeroradaRudazazUdozar::CardReaderClass(ZeroradaRudazazUdozar::CardReaderClass::Class2);
    SecurityApi::ByteArray secoderReaderId;
    std::string cardType = "SECCOS6";
    std::string custSysIdText = "SYS42";
    std::string countryCode = "280";
    std::string bankCode = "12030000";
    std::string userId = "USER01";
    std::string communicationAddress = "https://bank.example";
    // Number and version differ within each key, and the user's pair 1/2 is the bank's pair 2/1
    // reversed. A swap of number and version, or of user and bank key, therefore changes the
    // result; equal values would hide it.
    int32_t userSignKeyNumber = 1;
    int32_t userSignKeyVersion = 2;
    int32_t userDigSignKeyNumber = 3;
    int32_t userDigSignKeyVersion = 4;
    int32_t bankSignKeyNumber = 2;
    int32_t bankSignKeyVersion = 1;
    // These six keys are only what the box reports. The keys it signs with come from static
    // functions that can't see this record, so a test that checks a signature against a reported
    // key must put the matching key in here, for example with testPublicKey().
    SecurityApi::PublicKeyRSA newSignKey;
    SecurityApi::PublicKeyRSA newCiphKey;
    SecurityApi::PublicKeyRSA newDigSignKey;
    SecurityApi::PublicKeyRSA signKey;
    SecurityApi::PublicKeyRSA ciphKey;
    SecurityApi::PublicKeyRSA digSignKey;
    // Default-constructed unless the test fills them, even when `certificates` is set to true; set
    // the flag and the arrays together.
    SecurityApi::ByteArray signKeyCertificate;
    SecurityApi::ByteArray digSignKeyCertificate;
    SecurityApi::ByteArray newSignKeyCertificate;
    SecurityApi::ByteArray newDigSignKeyCertificate;
    // The methods isValidSecurityMethod accepts (any EBICS method when
    // empty).
    std::vector<std::string> knownMethods;
    // What the three account queries answer.
    std::vector<SecurityApi::BankingAccount> matchingAccounts;
    // Nothing in the record ties the three lists together. An account meant to turn up in several
    // queries has to be put in each list.
    std::vector<SecurityApi::BankingAccount> nonEmptyAccounts;
    std::vector<SecurityApi::BankingAccount> allAccounts;
};

// A stand-in for a medium's security box in tests of the signing, bank
// signature and account-choice code: every answer comes from the public
// `medium` record, every signature is a real PKCS#1 v1.5 SHA-256 signature
// made by OpenSSL with a test key, and every signing, hashing, verifying
// and account-changing operation is recorded in `calls`.
//
// Keys: the AUT and DIG forms (signAut, signDig and their hash-value forms)
// sign with userSignKey(); the digital-signature operations (signDigitally,
// signHashValueDigitally) with userDigSignKey(); verifySignature checks with
// bankSignKey() and raises InvalidSignatureException "Invalid bank
// signature" when the signature does not fit.
class SigningTestBox : public ZeroradaRudazazUdozar::BaseSecurityBox {
public:
    using CardReaderClass = ZeroradaRudazazUdozar::CardReaderClass;
    using SecurityMethod = ZeroradaRudazazUdozar::SecurityMethod;
    using AuthSignatureType = ZeroradaRudazazUdozar::AuthSignatureType;
    using DigitalSignatureType = ZeroradaRudazazUdozar::DigitalSignatureType;
    // An alias template is needed because a using-declaration inside a class can't bring in a name
    // from a namespace, and a plain alias can't carry the parameter T.
    template <class T> using Optional = ZeroradaRudazazUdozar::Optional<T>;

    using Medium = SigningTestMedium;

    // The medium is taken by value, so later changes to the caller's own record don't reach the
    // box; change the box's `medium` member instead. Parameters and logger may be left out and are
    // then null pointers.
    SigningTestBox(
        ZeroradaRudazazUdozar::SignatureKind kind, SecurityMethod method, Medium medium = Medium(),
        SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::InputParameters> parameters = nullptr,
        SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Logger> logger = nullptr);

    // Static, so a test can fetch the key without a box, for instance to check a signature with
    // opensslVerify().
    static const TestRsaKey& userSignKey();
    static const TestRsaKey& userDigSignKey();
    static const TestRsaKey& bankSignKey();

    // Public and not const on purpose of use: tests may alter it while the code under test holds
    // the box.
    Medium medium;
    // Kept apart from the medium, so replacing `medium` as a whole leaves the security method as
    // it was.
    SecurityMethod method;
    // "signAut(X002)", "signHashValueDigitally(-)", "selectBankAccount(1)",
    // ...: the operation and its type or arguments ("-" for no type).
    std::vector<std::string> calls;

    SecurityMethod getSecurityMethod() override { return method; }
    // Passed through without negation: true means that the correction is switched off.
    bool isAnnexACorrectionDisabled() override { return medium.annexADisabled; }
    // PKCS#1 v1.5 signatures contain no random part, so equal data under the same key gives equal
    // bytes and a test can compare whole signatures.
    ByteArray signAut(const ByteArray& data, const Optional<AuthSignatureType>& type) override;
    ByteArray signDig(const ByteArray& data, const Optional<DigitalSignatureType>& type) override;
    // Takes a finished hash value, not the data. The matching computeHashValue method is the first
    // half of this two-step way of signing, and both steps should be given the same type.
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

    // Ignored and not recorded: a test can't tell from `calls` whether the reader was shared.
    void setCardReaderShared(bool) override {}
    bool isBankKeySupported() override { return medium.bankKeys; }
    bool isMediumStoreSupported() override { return medium.userKeyInfo; }
    bool isBankKeyStoreSupported() override { return medium.bankKeys; }
    // There is no flag of its own for the user id; it follows the account support.
    bool isUserIdSupported() override { return medium.bankAccounts; }
    bool isBankAccountSupported() override { return medium.bankAccounts; }
    std::string getMediaId() override { return medium.mediaId; }
    CardReaderClass getCardReaderClass() override { return medium.readerClass; }
    ByteArray getSecoderCardReaderId() override { return medium.secoderReaderId; }
    bool isChipCard() override { return medium.chipCard; }
    bool isCustSysIdSupported() override { return medium.custSysId; }
    // Returns the text even when isCustSysIdSupported() says false. Code that skips the support
    // query is not stopped here, so a test has to check for that itself.
    std::string getCustSysId() override { return medium.custSysIdText; }
    int32_t getUserSignKeyNumber() override { return medium.userSignKeyNumber; }
    int32_t getUserSignKeyVersion() override { return medium.userSignKeyVersion; }
    int32_t getUserDigSignKeyNumber() override { return medium.userDigSignKeyNumber; }
    int32_t getUserDigSignKeyVersion() override { return medium.userDigSignKeyVersion; }
    bool supportsDigitalSignature() override { return medium.digitalKey; }
    std::string getCardType() override { return medium.cardType; }
    SecurityMethod parseSecurityMethod(const std::string& text) override;
    bool isValidSecurityMethod(const std::string& text) override;
    std::string getCountryCode() override { return medium.countryCode; }
    void setCountryCode(const std::string& value) override;
    std::string getBankCode() override { return medium.bankCode; }
    void setBankCode(const std::string& value) override;
    std::string getUserId() override { return medium.userId; }
    void setUserId(const std::string& value) override;
    std::string getCommunicationAddress() override { return medium.communicationAddress; }
    void setCommunicationAddress(const std::string& value) override;
    bool isUserCiphKeySupported() override { return medium.cipherKey; }
    bool isSignatureCounterSupported() override { return medium.signatureCounter; }
    int32_t getSignatureCounter() override;
    int32_t getDigitalSignatureCounter() override;
    bool isDesMedium() override { return medium.des; }
    int32_t getBankSignKeyNumber() override { return medium.bankSignKeyNumber; }
    int32_t getBankSignKeyVersion() override { return medium.bankSignKeyVersion; }
    bool isUserSignKeyActive() override { return medium.userSignKeyActive; }
    bool isUserCiphKeyActive() override { return medium.userCiphKeyActive; }
    // Reads the current key, while getNewPublicUserSignKey() is a separate query; the record keeps
    // both so that a key change can be tested with two different keys.
    PublicKeyRSA getPublicUserSignKey() override { return medium.signKey; }
    PublicKeyRSA getNewPublicUserSignKey() override;
    std::string getPublicUserSignKeyModulus() override;
    std::string getPublicUserSignKeyExponent() override;
    PublicKeyRSA getPublicUserCiphKey() override { return medium.ciphKey; }
    PublicKeyRSA getNewPublicUserCiphKey() override;
    std::string getPublicUserCiphKeyModulus() override;
    std::string getPublicUserCiphKeyExponent() override;
    PublicKeyRSA getPublicUserDigSignKey() override { return medium.digSignKey; }
    PublicKeyRSA getNewPublicUserDigSignKey() override;
    std::string getPublicUserDigSignKeyModulus() override;
    std::string getPublicUserDigSignKeyExponent() override;
    bool isCertificateSupported() override { return medium.certificates; }
    // Same flag as isCertificateSupported(), so support without a stored certificate can't be set
    // up through the record.
    bool hasUserSignKeyCertificate() override { return medium.certificates; }
    ByteArray getUserSignKeyCertificate() override { return medium.signKeyCertificate; }
    ByteArray getNewUserSignKeyCertificate() override { return medium.newSignKeyCertificate; }
    ByteArray getUserDigSignKeyCertificate() override { return medium.digSignKeyCertificate; }
    ByteArray getNewUserDigSignKeyCertificate() override { return medium.newDigSignKeyCertificate; }
    bool isPinInitial() override { return medium.pinInitial; }
    bool isDigitalPinInitial() override { return medium.digitalPinInitial; }
    bool isPinSet() override { return medium.pinSet; }
    // The four PIN checks accept any bytes, whatever the limits below say: a three-byte PIN passes
    // although the minimum is 5. A test of a rejected PIN needs a derived box that overrides them.
    bool isPinValid(const ByteArray&) override { return true; }
    bool isNewPinValid(const ByteArray&) override { return true; }
    bool isDigitalPinValid(const ByteArray&) override { return true; }
    bool isNewDigitalPinValid(const ByteArray&) override { return true; }
    // The PIN rules are fixed at 5 to 8 digits for both PINs and are not part of the record, so
    // other limits also need an override.
    int32_t getMinPinLength() override { return 5; }
    int32_t getMaxPinLength() override { return 8; }
    bool isPinNumeric() override { return true; }
    int32_t getMinDigitalPinLength() override { return 5; }
    int32_t getMaxDigitalPinLength() override { return 8; }
    bool isDigitalPinNumeric() override { return true; }

    void selectBankAccount(const std::string& countryCode, const std::string& bankCode,
                           const std::string& userId) override;
    // Selects by position, while the overload above selects by the account's content. Positions
    // follow the numbering of the account records, which begins at 1.
    void selectBankAccount(int32_t position) override;
    void addBankAccount(const std::string& countryCode, const std::string& bankCode,
                        const std::string& communicationAddress) override;
    std::vector<BankingAccount> getBankAccounts(const std::string& countryCode,
                                                const std::string& bankCode,
                                                const std::string& userId,
                                                const std::string& bankCodeList,
                                                const std::string& bankCodePattern) override;
    std::vector<BankingAccount> getBankAccounts() override;
    std::vector<BankingAccount> getAllBankAccounts() override;
};

// A complete account record as a medium keeps it, numbered from 1.
SecurityApi::BankingAccount testAccount(int16_t reference, const std::string& bankCode,
                                        const std::string& userId,
                                        const std::string& countryCode = "280");

// A public key of the test key with number and version.
SecurityApi::PublicKeyRSA testPublicKey(const TestRsaKey& key, uint16_t number, uint16_t version);

} // namespace ZsTest
