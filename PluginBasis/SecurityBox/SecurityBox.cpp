/*
 * Implements the part of a security box that does not depend on the kind of medium. Most calls
 * first go through mediaFactory(), which opens the medium on demand, and then work on the
 * factory's managers for the selected bank account. Account changes are made on a copy and written
 * back as a whole. PINs and PUKs are not passed to the medium operations: the setters store them
 * in the box, and the medium fetches them through the static callbacks, which find the box by
 * their context pointer. A secret therefore has to be stored before the operation that asks for
 * it.
 */
#include "SecurityBox/SecurityBox.h"

#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/CertificateManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/Media.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/Certificate.h"
#include "Core/MalformedPinException.h"
#include "Core/MissingMediaException.h"
#include "Core/NewPinsNotEqualException.h"
#include "Core/WrongPinException.h"
#include "SecurityBox/SecurityApiUtil.h"
#include "Signing/HashValues.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;
using SecurityApi::NotSupportedException;

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox"};

// The source path the exceptions of the medium callbacks carry.
constexpr const char* kCallbackSource = "pluginbasis/SecurityBox";

// The default argument is evaluated at each call, so the exception is meant to carry the line of
// the calling case and not the line of this function. Being noreturn, it can end a switch case
// without a break.
[[noreturn]] void throwWrongPin(const char* message, int32_t pinKind,
                                SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    throw WrongPinException(message, where.line(), kCallbackSource, pinKind);
}

// The context must be the SecurityBox pointer that makeCallBackContainer registered, and it must
// not be null, since it is dereferenced at once.
SecurityBox& boxOf(void* context)
{
    return *static_cast<SecurityBox*>(context);
}

// GUI event kinds of the medium's status codes; -1 for codes the mode does
// not hear about.
int32_t guiEventOf(int32_t status)
{
    // The codes do not map by a fixed offset: 3800005 gives 1, 3800008 gives 2 and 3800006 gives
    // 4. Events 8 and 9 are not produced, so the pairs have to be listed singly.
    switch (status) {
    case 3800004:
        return 0;
    case 3800005:
        return 1;
    case 3800008:
        return 2;
    case 3800009:
        return 3;
    case 3800006:
        return 4;
    case 3800007:
        return 5;
    case 3800010:
        return 6;
    case 3800011:
        return 7;
    case 3800012:
        return 10;
    case 3800013:
        return 11;
    case 3800020:
        return 12;
    case 3800021:
        return 13;
    case 3800022:
        return 14;
    case 3800023:
        return 15;
    default:
        return -1;
    }
}

// The status after which the box counts a PIN as set, even if setPin was not called.
constexpr int32_t kPinEntryEnded = 3800005;

} // namespace

// The box keeps a clone of the callback and not the caller's pointer. A null callback is allowed
// and means that no GUI events are reported.
SecurityBox::SecurityBox(SecurityMethod securityMethod, SignatureKind signatureKind,
                         HeapObjectPtr<InputParameters> inputParameters,
                         const AbstractStatusCallback* guiEventCallback,
                         HeapObjectPtr<Logger> logger)
    : BaseSecurityBox(signatureKind, std::move(inputParameters), std::move(logger)),
      securityMethod_(std::move(securityMethod)),
      guiEventCallback_(guiEventCallback != nullptr ? guiEventCallback->clone() : nullptr)
{
    SecurityApi::setMessageLanguage(1);
}

SecurityBox::~SecurityBox()
{
    // Not through the virtual releaseMedium: the derived part is gone here;
    // a derived box releases its own card or file in its destructor.
    mediumType_ = 0;
    factory_.release();
}

void SecurityBox::trace(const std::string& text) const
{
    if (const HeapObjectPtr<Logger> logger = getLogger(); logger != nullptr) {
        logger->info(text);
    }
}

// Opens the medium on first use and again after a release. initMedium has to leave factory_ set or
// throw, because the pointer is dereferenced without a second test. Methods that ignore the
// returned reference call this only to have the medium open before they go on.
SecurityBox::MediaFactory& SecurityBox::mediaFactory()
{
    if (factory_ == nullptr) {
        initMedium();
    }
    return *factory_;
}

// Factory and medium type are replaced together, so that the type fits the factory in use;
// releaseMedium resets both in the same way.
void SecurityBox::setMediaFactory(HeapObjectPtr<MediaFactory> factory, int32_t mediumType)
{
    factory_ = std::move(factory);
    mediumType_ = mediumType;
}

// Only the factory and the type are dropped. Stored PINs, PUKs, the PIN-set mark and the account
// copy stay, and the next call of mediaFactory() runs initMedium again.
void SecurityBox::releaseMedium()
{
    mediumType_ = 0;
    factory_.release();
}

SecurityBox::CallBackContainer SecurityBox::makeCallBackContainer()
{
    // The callbacks are static and have no object of their own, so `this` travels as the context
    // that boxOf casts back.
    CallBackContainer container(this, &secapiStatusCallback, &secapiMediumCallback,
                                &secapiGetPINCallback, &secapiLogCallback);
    container.setOwner(this);
    return container;
}

// These values are answered by getUserId, getCountryCode and getBankCode when
// isBankAccountSupported() is false; otherwise those getters read bankAccount_.
void SecurityBox::recordBankAccess(const std::string& countryCode, const std::string& bankCode,
                                   const std::string& userId)
{
    countryCode_ = countryCode;
    bankCode_ = bankCode;
    userId_ = userId;
}

void SecurityBox::replaceBankAccount(BankingAccount changed)
{
    // The bank manager needs the old account next to the new one, so bankAccount_ may be
    // overwritten only afterwards. If the update throws, the box still holds the old account.
    mediaFactory().getBankManager()->updateBank(bankAccount_, changed);
    bankAccount_ = std::move(changed);
}

// --- Identity and user data

std::string SecurityBox::getMediaId()
{
    MediaFactory& factory = mediaFactory();
    trace("Getting MediaId...");
    return factory.getMedia()->getMediaId().toHexString();
}

std::string SecurityBox::getCustSysId()
{
    mediaFactory();
    trace("Getting CustSysId...");
    return bankAccount_.getCustSysId();
}

std::string SecurityBox::getUserId()
{
    mediaFactory();
    trace("Getting UserId...");
    if (!isBankAccountSupported()) {
        return userId_;
    }
    const std::string userId = bankAccount_.getUserId();
    // The placeholder for an account without a user is hidden from callers, who get an empty
    // string instead.
    return userId == "{EmptyUser}" ? std::string() : userId;
}

void SecurityBox::setUserId(const std::string& userId)
{
    mediaFactory();
    trace("Setting new UserId...");
    // The change is made on a copy because replaceBankAccount passes the unchanged bankAccount_
    // along as the old entry. The other account setters follow the same pattern.
    BankingAccount changed = bankAccount_;
    changed.setUserId(userId);
    replaceBankAccount(changed);
}

void SecurityBox::setCustSysId(const std::string& custSysId)
{
    mediaFactory();
    trace("Setting new CustSysId...");
    BankingAccount changed = bankAccount_;
    changed.setCustSysId(custSysId);
    replaceBankAccount(changed);
}

std::vector<std::string> SecurityBox::getCustomerIds()
{
    mediaFactory();
    trace("Getting customer ids...");
    return bankAccount_.getCustomerIds();
}

// Returned by value: changes to the result do not reach the box or the medium, which takes them
// through the setters.
SecurityBox::BankingAccount SecurityBox::getSelectedBankAccount()
{
    mediaFactory();
    return bankAccount_;
}

// --- Keys and counters

bool SecurityBox::isUserCiphKeySupported()
{
    MediaFactory& factory = mediaFactory();
    bool supported = false;
    try {
        // Supported means that the key manager names a decryption key. A null key and
        // NotSupportedException both count as no, while other exceptions reach the caller.
        supported = factory.getKeyManager()->getDecryptionKey(bankAccount_) != nullptr;
    } catch (const NotSupportedException&) {
        supported = false;
    }
    trace(supported ? "isUserCiphKeySupported = true" : "isUserCiphKeySupported = false");
    return supported;
}

bool SecurityBox::isSignatureCounterSupported()
{
    MediaFactory& factory = mediaFactory();
    try {
        // Asking for the manager is the test itself; its result is not needed.
        factory.getSignatureCountManager();
        return true;
    } catch (const NotSupportedException&) {
        return false;
    }
}

int32_t SecurityBox::getSignatureCounter()
{
    MediaFactory& factory = mediaFactory();
    trace("Getting signature counter...");
    const HeapObjectPtr<KeyIdentifier> key = factory.getKeyManager()->getSigningKey(bankAccount_);
    try {
        return factory.getSignatureCountManager()->getSignatureCounter(*key);
    } catch (const NotSupportedException&) {
        // Here 0 can mean a medium without counters as well as a counter at zero;
        // isSignatureCounterSupported tells these apart. The key lookup stands outside the try, so
        // its exceptions are passed on.
        return 0;
    }
}

int32_t SecurityBox::getDigitalSignatureCounter()
{
    MediaFactory& factory = mediaFactory();
    trace("Getting digital signature counter...");
    const HeapObjectPtr<KeyIdentifier> key =
        factory.getKeyManager()->getDigitalSigningKey(bankAccount_);
    // Unlike getSignatureCounter, this has no fallback: NotSupportedException reaches the caller.
    return factory.getSignatureCountManager()->getSignatureCounter(*key);
}

int32_t SecurityBox::getLastPinRetryCounter()
{
    MediaFactory& factory = mediaFactory();
    trace("Getting last PIN retry counter...");
    const uint16_t counter = factory.getMedia()->getLastRetryCounter();
    trace("Retry counter: " + std::to_string(counter));
    return counter;
}

// --- Stored secrets

namespace {

// The sensitive assignment wipes the previous value.
void storeSecret(SecurityApi::ByteArray& target, const SecurityApi::ByteArray& value)
{
    target.setSensitive();
    target = value;
    // Marked once more so that the flag is set whatever the assignment has done with it.
    target.setSensitive();
}

} // namespace

// The format is not checked here, and even an empty PIN counts as set. The digital PIN has no such
// mark.
void SecurityBox::setPin(const ByteArray& pin)
{
    storeSecret(pin_, pin);
    pinSet_ = true;
}

void SecurityBox::setDigitalPin(const ByteArray& pin)
{
    storeSecret(digitalPin_, pin);
}

bool SecurityBox::isPinSet()
{
    return pinSet_;
}

void SecurityBox::setPuk(const ByteArray& puk)
{
    storeSecret(puk_, puk);
}

void SecurityBox::setDigitalPuk(const ByteArray& puk)
{
    storeSecret(digitalPuk_, puk);
}

// Only the length is judged, with both limits included: for limits 6 and 8, lengths 6, 7 and 8
// pass. The size goes into a signed 64-bit value so that the comparison with the signed limits
// involves no unsigned conversion.
bool SecurityBox::isPukValid(const ByteArray& puk)
{
    mediaFactory();
    const int64_t length = puk.size();
    return getMinPukLength() <= length && length <= getMaxPukLength();
}

bool SecurityBox::isDigitalPukValid(const ByteArray& puk)
{
    mediaFactory();
    const int64_t length = puk.size();
    return getMinDigitalPukLength() <= length && length <= getMaxDigitalPukLength();
}

int32_t SecurityBox::getMinPukLength()
{
    return mediaFactory().getMedia()->getMinPukLength();
}

int32_t SecurityBox::getMaxPukLength()
{
    return mediaFactory().getMedia()->getMaxPukLength();
}

int32_t SecurityBox::getMinDigitalPukLength()
{
    return mediaFactory().getMedia()->getMinDigitalPukLength();
}

int32_t SecurityBox::getMaxDigitalPukLength()
{
    return mediaFactory().getMedia()->getMaxDigitalPukLength();
}

// --- The bank's public keys

SecurityApi::HeapObjectPtr<SecurityBox::KeyIdentifier> SecurityBox::bankKeyOf(MediaFactory& factory,
                                                                              bool signingKey)
{
    SecurityApi::KeyManager& keys = *factory.getKeyManager();
    return signingKey ? keys.getVerifySignKey(bankAccount_) : keys.getEncryptionKey(bankAccount_);
}

SecurityBox::PublicKeyRSA SecurityBox::getBankSignKey()
{
    MediaFactory& factory = mediaFactory();
    // Asked only once the medium is open. A DES medium yields an empty key, and neither the key
    // manager nor the store is called.
    if (isDesMedium()) {
        return PublicKeyRSA();
    }
    trace("Getting bank signing key...");
    return factory.getPublicKeyStore()->getKey(*bankKeyOf(factory, true));
}

SecurityBox::PublicKeyRSA SecurityBox::getBankCiphKey()
{
    MediaFactory& factory = mediaFactory();
    if (isDesMedium()) {
        return PublicKeyRSA();
    }
    trace("Getting bank cipher key...");
    return factory.getPublicKeyStore()->getKey(*bankKeyOf(factory, false));
}

// Stores the key without changing its state; activateBankSignKey is a separate call.
// updateBankSignKey does both in one go.
void SecurityBox::setBankSignKey(const PublicKeyRSA& key)
{
    MediaFactory& factory = mediaFactory();
    trace("Setting bank sign key");
    factory.getPublicKeyStore()->setKey(*bankKeyOf(factory, true), key);
}

void SecurityBox::setBankSignKey(const ByteArray& modulus, const ByteArray& exponent,
                                 int32_t number, int32_t version, const std::string& name)
{
    // The casts keep the low 16 bits of number and version, so 65537 would be stored as 1; callers
    // have to stay within 0 to 65535.
    setBankSignKey(PublicKeyRSA(modulus, exponent, static_cast<uint16_t>(number),
                                static_cast<uint16_t>(version), name));
}

void SecurityBox::setBankCiphKey(const PublicKeyRSA& key)
{
    MediaFactory& factory = mediaFactory();
    trace("Setting bank ciph key");
    factory.getPublicKeyStore()->setKey(*bankKeyOf(factory, false), key);
}

void SecurityBox::setBankCiphKey(const ByteArray& modulus, const ByteArray& exponent,
                                 int32_t number, int32_t version, const std::string& name)
{
    setBankCiphKey(PublicKeyRSA(modulus, exponent, static_cast<uint16_t>(number),
                                static_cast<uint16_t>(version), name));
}

void SecurityBox::activateBankSignKey()
{
    MediaFactory& factory = mediaFactory();
    trace("Activating bank sign key...");
    factory.getKeyStateManager()->activateKey(*bankKeyOf(factory, true));
}

void SecurityBox::activateBankCiphKey()
{
    MediaFactory& factory = mediaFactory();
    trace("Activating bank ciph key...");
    factory.getKeyStateManager()->activateKey(*bankKeyOf(factory, false));
}

// --- PIN operations

bool SecurityBox::isPinInitial()
{
    return mediaFactory().getMedia()->isPinInitial();
}

bool SecurityBox::isDigitalPinInitial()
{
    return mediaFactory().getMedia()->isDigitalPinInitial();
}

bool SecurityBox::isTransportPinSupported()
{
    return mediaFactory().getMedia()->isTransportPinSupported();
}

bool SecurityBox::isDigitalTransportPinSupported()
{
    return mediaFactory().getMedia()->isDigitalTransportPinSupported();
}

void SecurityBox::changeTransportDigitalPin()
{
    mediaFactory().getMedia()->changeTransportDigitalPin();
}

void SecurityBox::changeTransportPin()
{
    mediaFactory().getMedia()->changeTransportPin();
}

void SecurityBox::setNewPin(const ByteArray& pin)
{
    // The check comes before the store, so a rejected PIN leaves the earlier one in place. An
    // accepted one goes to verificationPin_, which pinFor hands out for requests 3 and 7; pin_
    // keeps its value.
    if (!isNewPinValid(pin)) {
        throw MalformedPinException("Invalid pin format", 0, __LINE__, kSource.text());
    }
    storeSecret(verificationPin_, pin);
}

void SecurityBox::setNewDigitalPin(const ByteArray& pin)
{
    if (!isNewDigitalPinValid(pin)) {
        // The second argument separates the PINs: 0 for the card or file PIN in setNewPin, 1 for
        // the signature PIN here.
        throw MalformedPinException("Invalid pin format for signature pin", 1, __LINE__,
                                    kSource.text());
    }
    storeSecret(digitalVerificationPin_, pin);
}

int32_t SecurityBox::getMinDigitalPinLength()
{
    return mediaFactory().getMedia()->getMinDigitalPinLength();
}

int32_t SecurityBox::getMaxDigitalPinLength()
{
    return mediaFactory().getMedia()->getMaxDigitalPinLength();
}

bool SecurityBox::isDigitalPinNumeric()
{
    return mediaFactory().getMedia()->isDigitalPinNumeric();
}

bool SecurityBox::hasDigitalPin()
{
    return mediaFactory().getMedia()->hasDigitalPin();
}

bool SecurityBox::isPinChangeSupported()
{
    return mediaFactory().getMedia()->isPinChangeSupported();
}

bool SecurityBox::isDigitalPinChangeSupported()
{
    MediaFactory& factory = mediaFactory();
    // The medium is asked about changing a digital PIN only if it has one; otherwise the answer is
    // false at once.
    return hasDigitalPin() && factory.getMedia()->isDigitalPinChangeSupported();
}

// The PIN is not an argument here. When the medium needs it, it asks through secapiGetPINCallback,
// which answers from the values stored by the setters.
void SecurityBox::verifyPin()
{
    MediaFactory& factory = mediaFactory();
    trace("Verify pin...");
    factory.getMedia()->verify();
}

// Old and new PIN both have to be in the box beforehand, through setPin and setNewPin. This method
// does not copy the new PIN into pin_.
void SecurityBox::changePin()
{
    MediaFactory& factory = mediaFactory();
    trace("Changing pin...");
    factory.getMedia()->changePin();
}

// Works like changePin, but with the values of setDigitalPin and setNewDigitalPin, which pinFor
// hands out for requests 4 and 6.
void SecurityBox::changeDigitalPin()
{
    MediaFactory& factory = mediaFactory();
    trace("Changing digital pin...");
    factory.getMedia()->changeDigitalPin();
}

// --- Bank access data

std::string SecurityBox::getCountryCode()
{
    mediaFactory();
    return isBankAccountSupported() ? bankAccount_.getCountryCode() : countryCode_;
}

std::string SecurityBox::getBankCode()
{
    mediaFactory();
    return isBankAccountSupported() ? bankAccount_.getBankCode() : bankCode_;
}

void SecurityBox::setCommunicationAddress(const std::string& address)
{
    mediaFactory();
    trace("Setting new communication address...");
    BankingAccount changed = bankAccount_;
    changed.setCommunicationAddress(address);
    replaceBankAccount(changed);
}

std::string SecurityBox::getCommunicationAddress()
{
    mediaFactory();
    trace("Getting communication address...");
    return bankAccount_.getCommunicationAddress();
}

void SecurityBox::setCommunicationAddressAddOn(const std::string& addOn)
{
    mediaFactory();
    trace("Setting new communication address add-on...");
    BankingAccount changed = bankAccount_;
    changed.setCommunicationAddressAddOn(addOn);
    replaceBankAccount(changed);
}

std::string SecurityBox::getCommunicationAddressAddOn()
{
    mediaFactory();
    trace("Getting communication address add-on...");
    return bankAccount_.getCommunicationAddressAddOn();
}

void SecurityBox::setCommunicationService(int32_t service)
{
    mediaFactory();
    trace("Setting new communication service...");
    BankingAccount changed = bankAccount_;
    // Only the low 8 bits are kept, so 256 would be stored as 0.
    changed.setCommunicationService(static_cast<uint8_t>(service));
    replaceBankAccount(changed);
}

int32_t SecurityBox::getCommunicationService()
{
    mediaFactory();
    trace("Getting communication service...");
    return bankAccount_.getCommunicationService();
}

// Writes the same account field as setCustSysId; only the trace line differs.
void SecurityBox::setSystemId(const std::string& systemId)
{
    mediaFactory();
    trace("Setting new system id...");
    BankingAccount changed = bankAccount_;
    changed.setCustSysId(systemId);
    replaceBankAccount(changed);
}

std::string SecurityBox::getSystemId()
{
    mediaFactory();
    // Without account support the answer is an empty string, whereas getCustSysId reads
    // bankAccount_ in either case.
    return isBankAccountSupported() ? bankAccount_.getCustSysId() : std::string();
}

// Replaces the key's data and activates it, but keeps the stored name, which the caller does not
// supply. On a DES medium the call returns without doing anything.
void SecurityBox::updateBankKey(bool signingKey, const ByteArray& modulus,
                                const ByteArray& exponent, int32_t number, int32_t version)
{
    MediaFactory& factory = mediaFactory();
    if (isDesMedium()) {
        return;
    }
    trace(signingKey ? "Updating bank signing key..." : "Updating bank cipher key...");
    const HeapObjectPtr<KeyIdentifier> key = bankKeyOf(factory, signingKey);
    SecurityApi::PublicKeyStore& store = *factory.getPublicKeyStore();
    // The old key has to be read before setKey overwrites it. If this read throws, nothing has
    // been written or activated yet.
    const std::string name = store.getKey(*key).getName();
    // Key number and version are 16-bit on every medium.
    store.setKey(*key, PublicKeyRSA(modulus, exponent, static_cast<uint16_t>(number),
                                    static_cast<uint16_t>(version), name));
    // Comes last so that the state change applies to the key just stored; if setKey throws, it is
    // not reached.
    factory.getKeyStateManager()->activateKey(*key);
}

void SecurityBox::updateBankSignKey(const ByteArray& modulus, const ByteArray& exponent,
                                    int32_t number, int32_t version)
{
    updateBankKey(true, modulus, exponent, number, version);
}

void SecurityBox::updateBankCiphKey(const ByteArray& modulus, const ByteArray& exponent,
                                    int32_t number, int32_t version)
{
    updateBankKey(false, modulus, exponent, number, version);
}

// Collects all changes in one copy and writes them with a single update. Customer ids are only
// added, not removed: stored A and B with given B, C and C result in A, B and C.
void SecurityBox::updateBankAccount(const std::string& userId, const std::string& custSysId,
                                    const std::string& communicationAddress,
                                    const std::string& communicationAddressAddOn,
                                    int32_t communicationService,
                                    const std::vector<std::string>& customerIds)
{
    mediaFactory();
    trace("Updating bank account...");
    BankingAccount changed = bankAccount_;
    changed.setUserId(userId);
    changed.setCustSysId(custSysId);
    changed.setCommunicationAddress(communicationAddress);
    changed.setCommunicationAddressAddOn(communicationAddressAddOn);
    changed.setCommunicationService(static_cast<uint8_t>(communicationService));
    for (const std::string& id : customerIds) {
        // Read afresh in each round, so that an id added a moment ago is found when the input
        // repeats it.
        const std::vector<std::string> present = changed.getCustomerIds();
        if (std::find(present.begin(), present.end(), id) == present.end()) {
            changed.addCustomerId(id);
        }
    }
    replaceBankAccount(changed);
}

SecurityBox::KeyState SecurityBox::getKeyState()
{
    MediaFactory& factory = mediaFactory();
    trace("Getting key state for selected banking account...");
    return factory.getKeyStateManager()->getKeyState(bankAccount_);
}

// --- User certificates, hash values and medium queries

CardReaderClass SecurityBox::getCardReaderClass()
{
    // No return statement follows, so raise must not return. The queries below for the reader id
    // and the card type end in the same way.
    SecurityApi::raise<NotSupportedException>(kSource, "CardReaderClass not supported by medium.");
}

SecurityBox::ByteArray SecurityBox::getSecoderCardReaderId()
{
    SecurityApi::raise<NotSupportedException>(kSource,
                                              "SecoderCardReaderId not supported by medium.");
}

std::string SecurityBox::getCardType()
{
    SecurityApi::raise<NotSupportedException>(kSource, "CardType not supported by medium.");
}

SecurityMethod SecurityBox::getSecurityMethod()
{
    return securityMethod_;
}

SecurityBox::ByteArray SecurityBox::computeHashValueAut(const ByteArray& data,
                                                        const Optional<AuthSignatureType>& type)
{
    mediaFactory();
    // A type given by the caller takes precedence over the one of the security method.
    const AuthSignatureType chosen =
        type.has_value() ? *type : securityMethod_.getAuthSignatureType();
    return computeAuthHashValue(getLogger(), chosen, data);
}

SecurityBox::ByteArray SecurityBox::computeHashValueDig(const ByteArray& data,
                                                        const Optional<DigitalSignatureType>& type)
{
    mediaFactory();
    const DigitalSignatureType chosen =
        type.has_value() ? *type : securityMethod_.getDigitalSignatureType();
    return computeDigitalHashValueWithoutFilter(getLogger(), chosen, data);
}

SecurityBox::ByteArray
SecurityBox::computeHashValueDigitally(const ByteArray& data,
                                       const Optional<DigitalSignatureType>& type)
{
    return computeHashValueDig(data, type);
}

bool SecurityBox::isCertificateSupported()
{
    return mediaFactory().isCertificateManagerSupported();
}

// Which key a certificate getter reads and the lines it writes.
struct SecurityBox::CertificateTexts {
    KeyGetter key;
    const char* reading;
    const char* notFound;
    const char* notSupported;
};

// An empty array stands for several cases: certificates not supported by the medium, none stored
// for this key, or the operation not supported. Only the trace lines tell them apart, and the
// first case writes none. Other exceptions reach the caller.
SecurityBox::ByteArray SecurityBox::readUserCertificate(const CertificateTexts& texts)
{
    MediaFactory& factory = mediaFactory();
    if (!isCertificateSupported()) {
        return ByteArray();
    }
    trace(texts.reading);
    try {
        SecurityApi::KeyManager& keys = *factory.getKeyManager();
        // Calls the KeyManager getter chosen by the caller, for example getSigningKey or
        // getSigningKeyBuffer, for the selected account.
        const HeapObjectPtr<KeyIdentifier> key = (keys.*texts.key)(bankAccount_);
        return factory.getCertificateManager()->readCertificate(*key).getData();
    } catch (const SecurityApi::CertificateNotFoundException&) {
        trace(texts.notFound);
    } catch (const NotSupportedException&) {
        trace(texts.notSupported);
    }
    return ByteArray();
}

SecurityBox::ByteArray SecurityBox::getUserSignKeyCertificate()
{
    return readUserCertificate(
        {&SecurityApi::KeyManager::getSigningKey, "Getting user sign key certificate...",
         "User sign key certificate not found", "User sign key certificate not supported"});
}

SecurityBox::ByteArray SecurityBox::getNewUserSignKeyCertificate()
{
    return readUserCertificate(
        {&SecurityApi::KeyManager::getSigningKeyBuffer, "Getting new user sign key certificate...",
         "New user sign key certificate not found", "New user sign key certificate not supported"});
}

SecurityBox::ByteArray SecurityBox::getUserDigSignKeyCertificate()
{
    return readUserCertificate({&SecurityApi::KeyManager::getDigitalSigningKey,
                                "Getting user digital sign key certificate...",
                                "User digital sign key certificate not found",
                                "User digital sign key certificate not supported"});
}

SecurityBox::ByteArray SecurityBox::getNewUserDigSignKeyCertificate()
{
    return readUserCertificate({&SecurityApi::KeyManager::getDigitalSigningKeyBuffer,
                                "Getting new user digital sign key certificate...",
                                "New user digital sign key certificate not found",
                                "New user digital sign key certificate not supported"});
}

// --- The medium's callbacks

void SecurityBox::secapiStatusCallback(void* context, int32_t status)
{
    SecurityBox& box = boxOf(context);
    // Without a GUI callback the function ends here, before the PIN-set mark is touched.
    if (box.guiEventCallback_ == nullptr) {
        return;
    }
    const int32_t event = guiEventOf(status);
    if (event < 0) {
        return;
    }
    // Noted before the event goes out, so the mode already sees isPinSet() as true while it
    // handles the event.
    if (status == kPinEntryEnded) {
        box.pinSet_ = true;
    }
    const HeapObjectPtr<Logger> logger = box.getLogger();
    // Exceptions of the GUI callback are logged, if there is a logger, and go no further; a
    // failing display does not break off the medium's operation.
    try {
        box.guiEventCallback_->invoke(event);
    } catch (const SecurityApi::BaseException& e) {
        if (logger != nullptr) {
            logger->error("SecurityBox::secapiStatusCallback: " + e.getMessage());
        }
    } catch (...) {
        if (logger != nullptr) {
            logger->error("SecurityBox::secapiStatusCallback : unbekannter Fehler");
        }
    }
}

// Turns the medium's code into an exception that names the PIN or medium concerned. Codes not
// listed are answered with 0. The cases need no break because each of them throws.
int32_t SecurityBox::secapiMediumCallback(void* /*context*/, int32_t code)
{
    switch (code) {
    case 1:
        throwWrongPin("Wrong card/disk pin", WrongPinException::CardOrKeyFilePin);
    case 2:
        throw NewPinsNotEqualException("New pin not clear.", __LINE__, kCallbackSource);
    case 5:
        throwWrongPin("Wrong signature pin", WrongPinException::SignaturePin);
    case 10:
        throw MissingMediaException("No card inserted.", __LINE__, kCallbackSource);
    case 13:
        throwWrongPin("Wrong tan pin", WrongPinException::TanPin);
    default:
        return 0;
    }
}

// Chooses the stored secret for a PIN request. The result refers to a member of the box and is not
// a copy; `name` is only a label for the trace line. Requests 1, 5, 12 and 13 are answered with
// WrongPinException, and any request not listed gets pin_ with an empty label.
const SecurityApi::ByteArray& SecurityBox::pinFor(int32_t request, const char*& name) const
{
    switch (request) {
    case 1:
        throwWrongPin("Wrong card/disk pin", WrongPinException::CardOrKeyFilePin);
    case 3:
        name = "sec_verify_pin_";
        return verificationPin_;
    case 4:
        name = "sec_enter_digital_pin_";
        return digitalPin_;
    case 5:
        throwWrongPin("Wrong signature pin", WrongPinException::SignaturePin);
    case 6:
        name = "sec_verify_digital_pin_";
        return digitalVerificationPin_;
    case 7:
        name = "sec_enter_inipin_";
        return verificationPin_;
    case 12:
    case 13:
        throwWrongPin("Wrong tan pin", WrongPinException::TanPin);
    case 14:
        name = "sec_enter_puk_";
        return puk_;
    case 15:
        name = "sec_enter_digital_puk_";
        return digitalPuk_;
    default:
        name = "";
        return pin_;
    }
}

int32_t SecurityBox::secapiGetPINCallback(void* context, int32_t request,
                                          CallBackContainer::PinAllocator allocate, char** pin)
{
    const SecurityBox& box = boxOf(context);
    const char* name = "";
    const ByteArray& value = box.pinFor(request, name);
    const size_t length = value.size();
    // The medium's own allocator supplies the buffer, and it is not freed here. The extra byte is
    // for the zero end: a PIN of 4 bytes takes 5, with the zero at index 4.
    auto* buffer = static_cast<char*>(allocate(length + 1));
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    // An empty secret skips the copy, since memcpy must not be given a null source even for length
    // 0.
    if (length > 0) {
        std::memcpy(buffer, value.get(), length);
    }
    buffer[length] = '\0';
    *pin = buffer;
    // The trace names the kind of secret and its length, such as "sec_enter_puk_: 8", but not its
    // content.
    box.trace(std::string("SecurityBox::secapiGetPINCallback:") + name + ": " +
              std::to_string(length));
    return 0;
}

void SecurityBox::secapiLogCallback(void* context, const CallBackContainer::TraceRecord& record)
{
    // Tested first because boxOf dereferences the context.
    if (context == nullptr) {
        return;
    }
    SecurityApiUtil::logSecurityApiTrace(boxOf(context).getLogger(), record);
}

SecurityApi::RsaPublicKey getRsaPublicKeyFromCertificate(const SecurityApi::ByteArray& certificate)
{
    // The Certificate is a temporary that lives until the end of this statement; the key is
    // returned by value.
    return SecurityApi::Certificate("X.509-Zertifikat", certificate).getPublicKey();
}

} // namespace ZeroradaRudazazUdozar
