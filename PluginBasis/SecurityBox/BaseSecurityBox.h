#pragma once

#include "Common/Crypto/Hasher.h"
#include "Common/Media/Callback.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/CardResponse.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Core/AuthSignatureType.h"
#include "Core/DigitalSignatureType.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Core/SecurityMethod.h"
#include "Dialog/Optional.h"
#include "SecurityBox/CardReaderClass.h"
#include "SecurityBox/SecoderAcResult.h"
#include "SecurityBox/SignatureKind.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The letter data of a user key that the bank receives on paper. A counted
// object: boxes hand it out by IniLetterPtr, so this interface needs only
// its name.
class IniLetter;

// Progress of the card-reader search, reported to the chip-card main:
// 0 initialising the card terminal, 1 identifying the medium.
enum CardInitAccessStatus : int32_t;

// The one interface through which every mode reaches its medium: a chip
// card in a reader, a key file or a certificate of the system store. A mode
// holds its box by a counted reference and never touches the medium itself.
//
// The virtual operations keep a fixed order; boxes built apart rely on it,
// so new operations go behind the last one. Each has one of these defaults:
//  - none (pure): every concrete box answers it;
//  - "not implemented": UnsupportedOperationException with exactly that
//    message, the line of the declaration below and the source path
//    "pluginbasis/BaseSecurityBox"; the box is left unchanged;
//  - a fixed answer (false, 0, an empty text) or nothing done, for
//    capabilities that only some boxes have;
//  - a body here that every box shares: the security-method operations and
//    the sign, signHashValue and computeHashValue dispatchers.
//
// Texts are UTF-8. PINs, PUKs and passwords travel in sensitive ByteArrays
// and stay in the box until the medium asks for them.
class BaseSecurityBox : public SecurityApi::HeapObject {
public:
    using ByteArray = SecurityApi::ByteArray;
    using BankingAccount = SecurityApi::BankingAccount;
    using CardResponse = SecurityApi::CardResponse;
    using KeyState = SecurityApi::KeyState;
    using PublicKeyRSA = SecurityApi::PublicKeyRSA;
    using HasherPtr = SecurityApi::HeapObjectPtr<SecurityApi::Hasher>;
    using IniLetterPtr = SecurityApi::HeapObjectPtr<IniLetter>;
    using CardInitAccessCallbackPtr =
        SecurityApi::HeapObjectPtr<SecurityApi::Callback<CardInitAccessStatus>>;

    // Releases the Logger, then the InputParameters.
    ~BaseSecurityBox() override;

    // --- Medium capabilities and the card reader

    // Whether a card box opens its reader in shared mode.
    virtual void setCardReaderShared(bool shared) = 0;
    // Whether the ISO 9796 Annex A correction of signatures is switched off.
    virtual bool isAnnexACorrectionDisabled() { return false; }
    // Whether the medium keeps bank keys; modes skip bank-key checks otherwise.
    virtual bool isBankKeySupported() = 0;
    virtual bool isMediumStoreSupported() = 0;
    virtual bool isBankKeyStoreSupported() = 0;
    virtual bool isUserIdSupported() = 0;
    // Whether bank accounts are selected on the medium; otherwise a selection
    // only records country code, bank code and user id.
    virtual bool isBankAccountSupported() = 0;
    virtual std::string getMediaId() = 0;
    virtual CardReaderClass getCardReaderClass() = 0;
    virtual ByteArray getSecoderCardReaderId() = 0;

    // --- Secoder readers

    // Highest Secoder interface version the reader supports.
    virtual std::string getSecoderSpecification() { notImplemented(); }
    virtual bool isChipTanSupported() { return false; }
    // "true" or "false" for isChipTanSupported.
    virtual std::string getChipTanSupportedText() { return {}; }
    virtual int32_t getSecoderCharsPerLine() { notImplemented(); }
    virtual bool isSecoderCardReader() { return false; }
    virtual bool isSecoderTanApplicationSupported() { return false; }
    // Whether the Secoder offers both the authentication and the signature
    // application.
    virtual bool isSecoder2Supported() { return false; }
    virtual void selectSecoderDefaultApplication() { notImplemented(); }
    virtual void selectSecoderAutApplication() { notImplemented(); }
    virtual void selectSecoderSigApplication() { notImplemented(); }
    virtual void selectSecoderTanApplication() { notImplemented(); }
    // Display-message index the Secoder shows when it asks for that PIN.
    virtual void setSecoderCardPinMessageIndex(uint8_t /*index*/) { notImplemented(); }
    virtual void setSecoderSignaturePinMessageIndex(uint8_t /*index*/) { notImplemented(); }
    virtual void setSecoderTanPinMessageIndex(uint8_t /*index*/) { notImplemented(); }
    // Shows the display texts and has the user confirm the data on the Secoder.
    virtual void confirmSecoderData(const std::string& /*text1*/, const std::string& /*text2*/,
                                    int32_t /*mode*/, const ByteArray& /*data*/)
    {
        notImplemented();
    }
    virtual bool isSecoderDataConfirmed() { return false; }
    virtual SecoderAcResult generateSecoderAC() { notImplemented(); }
    virtual ByteArray generateSecoderACSignature() { notImplemented(); }
    // A new Hasher for data the Secoder signs, by the hash kind of the box's
    // signature type or of its digital type.
    virtual HasherPtr createAutHasher() { notImplemented(); }
    virtual HasherPtr createDigHasher() { notImplemented(); }
    // Signs the hashed data through the Secoder. The default answers an empty
    // array; the hasher is released either way.
    virtual ByteArray generateSecoderSignature(HasherPtr hasher);

    // --- User keys and the security method

    virtual bool isChipCard() = 0;
    virtual bool isCustSysIdSupported() = 0;
    virtual std::string getCustSysId() = 0;
    virtual int32_t getUserSignKeyNumber() = 0;
    virtual int32_t getUserSignKeyVersion() = 0;
    virtual int32_t getUserCiphKeyNumber() { notImplemented(); }
    virtual int32_t getUserCiphKeyVersion() { notImplemented(); }
    // Derives the six values of updateUserKeyInfo from the security method.
    virtual void updateUserKeyInfoFromSecurityMethod() { notImplemented(); }
    // Key numbers and versions of the three user keys of the selected account:
    // signing key, cipher key, digital-signature key, each number first.
    virtual void updateUserKeyInfo(int32_t /*number1*/, int32_t /*version1*/, int32_t /*number2*/,
                                   int32_t /*version2*/, int32_t /*number3*/, int32_t /*version3*/)
    {
        notImplemented();
    }
    virtual int32_t getUserDigSignKeyNumber() = 0;
    virtual int32_t getUserDigSignKeyVersion() = 0;
    virtual bool supportsDigitalSignature() = 0;
    virtual std::string getCardType() = 0;
    virtual SecurityMethod parseSecurityMethod(const std::string& text) = 0;
    virtual bool isValidSecurityMethod(const std::string& text) = 0;
    virtual SecurityMethod getSecurityMethod() = 0;
    // The operations from here to getDigitalHashKind read the security method
    // through getSecurityMethod on every call; a missing part fails with
    // SimpleException "invalid SecurityMethod".
    virtual std::string getSecurityMethodName();
    // The digital type's name for SignatureKindDigital, else the
    // authentication type's name; the other part is not read.
    virtual std::string getSignatureTypeName(const SecurityMethod& method);
    virtual std::string getAuthSignatureTypeName();
    // Padding and hash kind of the type the box signs with (SignatureKind).
    virtual int32_t getPaddingKind();
    virtual int32_t getHashKind();
    // The given type's name, or the box's digital type's when none is given.
    virtual std::string getDigitalSignatureTypeName(const Optional<DigitalSignatureType>& type);
    virtual int32_t getDigitalPaddingKind();
    virtual int32_t getDigitalHashKind();

    // --- Bank-access data of the selected bank account

    // With isBankAccountSupported false, getCountryCode, getBankCode and
    // getUserId answer what the last account selection recorded.
    virtual std::string getCountryCode() = 0;
    virtual void setCountryCode(const std::string& /*countryCode*/) { notImplemented(); }
    virtual void setBankCode(const std::string& /*bankCode*/) { notImplemented(); }
    virtual std::string getBankCode() = 0;
    virtual std::string getUserId() = 0;
    virtual void setUserId(const std::string& /*userId*/) { notImplemented(); }
    virtual void setCustSysId(const std::string& /*custSysId*/) { notImplemented(); }
    virtual void setCommunicationAddress(const std::string& /*address*/) { notImplemented(); }
    virtual std::string getCommunicationAddress() { notImplemented(); }
    virtual void setCommunicationAddressAddOn(const std::string& /*addOn*/) { notImplemented(); }
    virtual std::string getCommunicationAddressAddOn() { notImplemented(); }
    virtual void setCommunicationService(int32_t /*service*/) { notImplemented(); }
    virtual int32_t getCommunicationService() { notImplemented(); }
    // The customer system id under its other name.
    virtual void setSystemId(const std::string& /*systemId*/) { notImplemented(); }
    virtual std::string getSystemId() { notImplemented(); }
    virtual std::vector<std::string> getCustomerIds() { notImplemented(); }

    // --- Signature counters and bank keys

    virtual bool isUserCiphKeySupported() = 0;
    virtual bool isSignatureCounterSupported() = 0;
    virtual int32_t getSignatureCounter() = 0;
    virtual int32_t getDigitalSignatureCounter() = 0;
    virtual bool isDesMedium() = 0;
    virtual int32_t getBankSignKeyNumber() = 0;
    virtual int32_t getBankSignKeyVersion() = 0;
    virtual PublicKeyRSA getBankSignKey() { notImplemented(); }
    virtual PublicKeyRSA getBankCiphKey() { notImplemented(); }

    // --- Signing and hashing

    // sign, signHashValue and computeHashValue pass to the Dig operation with
    // the digital part of the method for SignatureKindDigital, else to the Aut
    // operation with its authentication part; without a method or without that
    // part, the Aut or Dig operation uses the box's own type.
    virtual ByteArray sign(const ByteArray& data, const Optional<SecurityMethod>& method);
    virtual ByteArray signAut(const ByteArray& data, const Optional<AuthSignatureType>& type) = 0;
    virtual ByteArray signDig(const ByteArray& data,
                              const Optional<DigitalSignatureType>& type) = 0;
    virtual ByteArray signHashValue(const ByteArray& hashValue,
                                    const Optional<SecurityMethod>& method);
    virtual ByteArray signHashValueAut(const ByteArray& hashValue,
                                       const Optional<AuthSignatureType>& type) = 0;
    virtual ByteArray signHashValueDig(const ByteArray& hashValue,
                                       const Optional<DigitalSignatureType>& type) = 0;
    virtual ByteArray computeHashValue(const ByteArray& data,
                                       const Optional<SecurityMethod>& method);
    virtual ByteArray computeHashValueAut(const ByteArray& data,
                                          const Optional<AuthSignatureType>& type) = 0;
    virtual ByteArray computeHashValueDig(const ByteArray& data,
                                          const Optional<DigitalSignatureType>& type) = 0;
    // With the user's digital signing key.
    virtual ByteArray signDigitally(const ByteArray& data,
                                    const Optional<DigitalSignatureType>& type) = 0;
    virtual ByteArray signHashValueDigitally(const ByteArray& hashValue,
                                             const Optional<DigitalSignatureType>& type) = 0;
    virtual ByteArray computeHashValueDigitally(const ByteArray& data,
                                                const Optional<DigitalSignatureType>& type) = 0;
    // Verifies a bank signature; never answers false but throws
    // InvalidSignatureException. With unchecked set, the bank signing key need
    // not be validated.
    virtual bool verifySignature(const ByteArray& data, const ByteArray& signature,
                                 bool unchecked) = 0;

    // --- Public user keys and certificates

    virtual bool isUserSignKeyActive() = 0;
    virtual bool isUserCiphKeyActive() = 0;
    virtual PublicKeyRSA getPublicUserSignKey() = 0;
    virtual PublicKeyRSA getNewPublicUserSignKey() = 0;
    // Modulus and exponent operations answer the raw big-endian bytes in a
    // text.
    virtual std::string getPublicUserSignKeyModulus() = 0;
    virtual std::string getPublicUserSignKeyExponent() = 0;
    virtual PublicKeyRSA getPublicUserCiphKey() = 0;
    virtual PublicKeyRSA getNewPublicUserCiphKey() = 0;
    virtual std::string getPublicUserCiphKeyModulus() = 0;
    virtual std::string getPublicUserCiphKeyExponent() = 0;
    virtual PublicKeyRSA getPublicUserDigSignKey() = 0;
    virtual PublicKeyRSA getNewPublicUserDigSignKey() = 0;
    virtual std::string getPublicUserDigSignKeyModulus() = 0;
    virtual std::string getPublicUserDigSignKeyExponent() = 0;
    virtual bool isCertificateSupported() = 0;
    virtual bool hasUserSignKeyCertificate() = 0;
    virtual ByteArray getUserSignKeyCertificate() = 0;
    virtual ByteArray getNewUserSignKeyCertificate() = 0;
    virtual ByteArray getUserDigSignKeyCertificate() = 0;
    virtual ByteArray getNewUserDigSignKeyCertificate() = 0;
    // Always false; kept for its place in the order.
    virtual bool isReservedCapabilityA() { return false; }

    // --- Bank-key updates

    // Whether the bank keys held match the bank-key hash value on the card.
    virtual bool verifyBankKeyHashValue() { notImplemented(); }
    virtual int32_t getBankCiphKeyNumber() { notImplemented(); }
    virtual int32_t getBankCiphKeyVersion() { notImplemented(); }
    virtual void updateBankSignKey(const ByteArray& /*modulus*/, const ByteArray& /*exponent*/,
                                   int32_t /*number*/, int32_t /*version*/)
    {
        notImplemented();
    }
    // Stores the key without validating it.
    virtual void setBankSignKey(const PublicKeyRSA& /*key*/) { notImplemented(); }
    virtual void setBankSignKey(const ByteArray& /*modulus*/, const ByteArray& /*exponent*/,
                                int32_t /*number*/, int32_t /*version*/,
                                const std::string& /*name*/)
    {
        notImplemented();
    }
    virtual void updateBankCiphKey(const ByteArray& /*modulus*/, const ByteArray& /*exponent*/,
                                   int32_t /*number*/, int32_t /*version*/)
    {
        notImplemented();
    }
    virtual void setBankCiphKey(const PublicKeyRSA& /*key*/) { notImplemented(); }
    virtual void setBankCiphKey(const ByteArray& /*modulus*/, const ByteArray& /*exponent*/,
                                int32_t /*number*/, int32_t /*version*/,
                                const std::string& /*name*/)
    {
        notImplemented();
    }
    virtual void activateBankSignKey() { notImplemented(); }
    virtual void activateBankCiphKey() { notImplemented(); }

    // --- PIN retry counters, secure messaging and transport PINs

    virtual bool hasCardTanApplication() { return false; }
    virtual int32_t getLastPinRetryCounter() { notImplemented(); }
    virtual void resetPinRetryCounter() { notImplemented(); }
    virtual void resetDigitalPinRetryCounter() { notImplemented(); }
    virtual CardResponse sendSecureMessagingCommand(const ByteArray& /*command*/)
    {
        notImplemented();
    }
    virtual void forceSelectMF() { notImplemented(); }
    // Always false; kept for its place in the order.
    virtual bool isReservedCapabilityB() { return false; }
    // Whether the PIN is still the transport PIN.
    virtual bool isPinInitial() { return false; }
    virtual bool isDigitalPinInitial() { return false; }
    virtual bool isTransportPinSupported() { notImplemented(); }
    virtual bool isDigitalTransportPinSupported() { notImplemented(); }
    virtual bool isPinChangeOnReaderSupported() { notImplemented(); }
    virtual void changeTransportDigitalPin() { notImplemented(); }
    virtual void changeTransportPin() { notImplemented(); }
    // 1 when the PIN's retry counter is 0, else 0.
    virtual uint8_t isPinBlocked() { return 0; }
    virtual uint8_t isDigitalPinBlocked() { return 0; }

    // --- PINs, PUKs and their rules

    // Kept until the medium asks for them through the PIN callback.
    virtual void setPin(const ByteArray& /*pin*/) { notImplemented(); }
    virtual void setDigitalPin(const ByteArray& /*pin*/) { notImplemented(); }
    virtual void setNewPin(const ByteArray& /*pin*/) { notImplemented(); }
    virtual void setNewDigitalPin(const ByteArray& /*pin*/) { notImplemented(); }
    virtual bool isPinSet() = 0;
    // Whether the text fits the medium's rules for that PIN.
    virtual bool isPinValid(const ByteArray& pin) = 0;
    virtual bool isNewPinValid(const ByteArray& pin) = 0;
    virtual bool isDigitalPinValid(const ByteArray& pin) = 0;
    virtual bool isNewDigitalPinValid(const ByteArray& pin) = 0;
    virtual int32_t getMinPinLength() = 0;
    virtual int32_t getMaxPinLength() = 0;
    virtual bool isPinNumeric() = 0;
    virtual int32_t getMinDigitalPinLength() = 0;
    virtual int32_t getMaxDigitalPinLength() = 0;
    virtual bool isDigitalPinNumeric() = 0;
    virtual bool hasDigitalPin() { notImplemented(); }
    virtual bool isPinChangeSupported() { return false; }
    virtual bool isDigitalPinChangeSupported() { return false; }
    // Has the medium verify the card PIN (through the PIN callback or the
    // reader's keypad).
    virtual void verifyPin() {}
    virtual void changePin() { notImplemented(); }
    virtual void changeDigitalPin() { notImplemented(); }
    virtual bool isPinResetSupported() { return false; }
    virtual void setPuk(const ByteArray& /*puk*/) { notImplemented(); }
    virtual bool isDigitalPinResetSupported() { return false; }
    virtual void setDigitalPuk(const ByteArray& /*puk*/) { notImplemented(); }
    virtual bool isPukValid(const ByteArray& /*puk*/) { notImplemented(); }
    virtual bool isDigitalPukValid(const ByteArray& /*puk*/) { notImplemented(); }
    virtual int32_t getMinPukLength() { notImplemented(); }
    virtual int32_t getMaxPukLength() { notImplemented(); }
    virtual int32_t getMinDigitalPukLength() { notImplemented(); }
    virtual int32_t getMaxDigitalPukLength() { notImplemented(); }

    // --- User-key activation and the INI letter

    virtual void activateUserKeys() { notImplemented(); }
    virtual void activateNewUserKeys() { notImplemented(); }
    virtual void deactivateUserKeys() { notImplemented(); }
    virtual IniLetterPtr getIniLetter() { notImplemented(); }

    // --- Bank accounts on the medium

    // Positions count from 0; the medium numbers its accounts from 1.
    virtual void selectBankAccount(const std::string& /*countryCode*/,
                                   const std::string& /*bankCode*/, const std::string& /*userId*/)
    {
        notImplemented();
    }
    virtual void selectBankAccount(int32_t /*position*/) { notImplemented(); }
    // A copy of the selection, without starting the medium.
    virtual BankingAccount getSelectedBankAccount() { notImplemented(); }
    virtual void selectBankAccountByBankCodePattern(const std::string& /*countryCode*/,
                                                    const std::string& /*bankCodePattern*/,
                                                    const std::string& /*userId*/)
    {
        notImplemented();
    }
    virtual void addBankAccount(const std::string& /*countryCode*/, const std::string& /*bankCode*/,
                                const std::string& /*communicationAddress*/)
    {
        notImplemented();
    }
    // The accounts that match country code and user id, and the bank code
    // itself, one of the bank-code list or the bank-code pattern.
    virtual std::vector<BankingAccount> getBankAccounts(const std::string& /*countryCode*/,
                                                        const std::string& /*bankCode*/,
                                                        const std::string& /*userId*/,
                                                        const std::string& /*bankCodeList*/,
                                                        const std::string& /*bankCodePattern*/)
    {
        notImplemented();
    }
    virtual std::vector<BankingAccount> getBankAccounts() { notImplemented(); }
    virtual std::vector<BankingAccount> getAllBankAccounts() { notImplemented(); }
    virtual void deleteBankAccount(int32_t /*position*/) { notImplemented(); }
    // Replaces the account at the position and selects it; the bank cipher key
    // is stored only when its modulus and exponent are both given.
    virtual void
    writeBankAccount(int32_t /*position*/, const std::string& /*countryCode*/,
                     const std::string& /*bankCode*/, const std::string& /*userId*/,
                     const std::string& /*communicationAddress*/, const std::string& /*custSysId*/,
                     const ByteArray& /*bankSignKeyModulus*/,
                     const ByteArray& /*bankSignKeyExponent*/, int32_t /*bankSignKeyNumber*/,
                     int32_t /*bankSignKeyVersion*/, const ByteArray& /*bankCiphKeyModulus*/,
                     const ByteArray& /*bankCiphKeyExponent*/, int32_t /*bankCiphKeyNumber*/,
                     int32_t /*bankCiphKeyVersion*/, const std::string& /*bankSignKeyName*/,
                     const std::string& /*bankCiphKeyName*/)
    {
        notImplemented();
    }
    virtual void updateBankAccount(const std::string& /*userId*/, const std::string& /*custSysId*/,
                                   const std::string& /*communicationAddress*/,
                                   const std::string& /*communicationAddressAddOn*/,
                                   int32_t /*communicationService*/,
                                   const std::vector<std::string>& /*customerIds*/)
    {
        notImplemented();
    }
    virtual BankingAccount getBankAccount() { notImplemented(); }
    virtual KeyState getKeyState() { notImplemented(); }

    // --- Key files

    // 0 RDH-1, 1 RDH-2, 2 RDH-10, 3 PKCS#12.
    virtual int32_t getKeyFileKind() { notImplemented(); }
    virtual void createMedium() { notImplemented(); }
    virtual ByteArray getMediumUserId() { notImplemented(); }
    virtual void setMediumUserId(const ByteArray& /*userId*/) { notImplemented(); }
    virtual void generateUserDigSignKey() { notImplemented(); }
    virtual void copyBankAccountToNewDisk(const std::string& /*fileName*/) { notImplemented(); }
    virtual void generateSelfSignedUserKeys() { notImplemented(); }
    virtual ByteArray createPkcs12UploadData(const ByteArray& /*transportPassword*/)
    {
        notImplemented();
    }

    // --- Start and release of the medium and the card reader

    // Starts the medium: the inserted card or the existing key file. Boxes
    // also start it on the first operation that needs it.
    virtual void initMedium() { notImplemented(); }
    virtual void releaseMedium() { notImplemented(); }
    // Searches and opens the card reader, reporting progress to the callback.
    virtual void initCardReader(CardInitAccessCallbackPtr /*statusCallback*/) { notImplemented(); }
    // deselectCardReader, releaseCardReader and abortCardReader may come from
    // another thread; card boxes run them under their lock.
    virtual void deselectCardReader() { notImplemented(); }
    virtual bool isMediumInitialized() { notImplemented(); }
    virtual void releaseCardReader() { notImplemented(); }
    virtual bool hasPinPad() { return false; }
    virtual bool isSeccosCard() { return false; }
    virtual bool isSeccos5Card() { return false; }
    virtual bool isSeccos6Card() { return false; }
    virtual bool isSeccos7Card() { return false; }
    virtual bool isBdbCard() { return false; }
    // Cancels a running reader operation.
    virtual void abortCardReader() {}

    // Not part of the order above.
    SecurityApi::HeapObjectPtr<InputParameters> getInputParameters() const;
    // May be null: then nothing is traced.
    SecurityApi::HeapObjectPtr<Logger> getLogger() const;
    // The name of the type the box signs with, for its own security method.
    std::string getSignatureTypeName();
    // The form the box was made for: its sign, signHashValue and
    // computeHashValue use the digital type for SignatureKindDigital.
    SignatureKind getSignatureKind() const noexcept { return signatureKind_; }

protected:
    BaseSecurityBox(SignatureKind signatureKind,
                    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
                    SecurityApi::HeapObjectPtr<Logger> logger);

private:
    [[noreturn]] static void
    notImplemented(SecurityApi::SourceLine where = SecurityApi::SourceLine::current());

    bool signsDigitally() const noexcept { return signatureKind_ == SignatureKindDigital; }

    SignatureKind signatureKind_;
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters_;
    SecurityApi::HeapObjectPtr<Logger> logger_;
};

} // namespace ZeroradaRudazazUdozar
