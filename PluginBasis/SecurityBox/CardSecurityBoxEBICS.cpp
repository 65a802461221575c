/*
 * Signs and verifies with an EBICS chip card by turning a signature version into the padding and
 * hash numbers that the card's signer takes. The signing methods first fill in a digital version
 * missing from the box's security method, then take the caller's version or else the box's, and
 * then ask mediaFactory() for the signer. Order data for a digital signature is hashed here and
 * passed on to computeDigSignatureOfHashValue(), so both entries share one path to the card. The
 * key length behind the version choice is cached until the medium is released. The numbers of the
 * user keys follow from the digital version too.
 */
#include "SecurityBox/CardSecurityBoxEBICS.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Core/Tools.h"
#include "SecurityBox/CardMediumTypes.h"
#include "SecurityBox/CardSecurityMethodCheckerEBICS.h"
#include "SecurityBox/CardStarterEBICS.h"
#include "SecurityBox/CidChecker.h"
#include "SecurityBox/IniLetterOfBox.h"
#include "Signing/IniLetter.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/CardSecurityBoxEBICS"};

// Padding kinds and hash kinds as the card's signer takes them.
constexpr int32_t kPaddingPss = 0;
constexpr int32_t kPaddingPkcs1 = 1;
constexpr int32_t kPaddingIso9796 = 2;
constexpr int32_t kHashSha1 = 0;
constexpr int32_t kHashSha256 = 1;
constexpr int32_t kHashRipemd160 = 2;

// Longer digital keys sign A005 where the run names no version.
constexpr int32_t kLongestA004KeyBits = 1024;

// The default argument is evaluated at each call, so `where` stands for the calling place and not
// for this function. As it does not return, a branch of a value-returning function may end with
// it.
[[noreturn]] void
raiseInvalidMethod(SecurityApi::SourceLine where = SecurityApi::SourceLine::current())
{
    SecurityApi::raise<SecurityApi::SimpleException>(SecurityApi::RaiseSite(kSource, where),
                                                     "invalid SecurityMethod");
}

// Padding first, hash second, the order in which signer and verifier take them; both are int32_t,
// so a swap would compile unnoticed.
struct Kinds {
    int32_t padding;
    int32_t hash;
};

// X001 gives {1, 0} and X002 {1, 1}. Any other code raises here, also one that a caller passed in,
// as authTypeOf() does not check the version.
Kinds authKindsOf(const AuthSignatureType& type)
{
    switch (type.getCode()) {
    case AuthSignatureType::X001:
        return {kPaddingPkcs1, kHashSha1};
    case AuthSignatureType::X002:
        return {kPaddingPkcs1, kHashSha256};
    default:
        raiseInvalidMethod();
    }
}

// digitalTypeOf() relies on this to keep other versions away from the default branch in
// computeDigSignatureOfHashValue(), which would sign them as A004.
bool isEbicsDigitalType(const DigitalSignatureType& type)
{
    const int32_t code = type.getCode();
    return code == DigitalSignatureType::A004 || code == DigitalSignatureType::A005 ||
           code == DigitalSignatureType::A006;
}

} // namespace

CardSecurityBoxEBICS::CardSecurityBoxEBICS(
    const Optional<SecurityMethod>& securityMethod, int32_t boxKind, int32_t notepadDisabled,
    HeapObjectPtr<CidChecker> cidChecker, HeapObjectPtr<InputParameters> inputParameters,
    const AbstractStatusCallback* guiEventCallback, HeapObjectPtr<Logger> logger,
    const std::string& cardTypes, int32_t minimalCardReaderClass, int32_t pinEntryLevel)
    : CardSecurityBox(securityMethod, boxKind, notepadDisabled, std::move(cidChecker),
                      std::move(inputParameters), guiEventCallback, std::move(logger), cardTypes,
                      minimalCardReaderClass, pinEntryLevel, 0)
{
}

CardSecurityBoxEBICS::~CardSecurityBoxEBICS() = default;

SecurityMethod CardSecurityBoxEBICS::parseSecurityMethod(const std::string& text)
{
    return SecurityMethod::parseEbics(text);
}

bool CardSecurityBoxEBICS::isValidSecurityMethod(const std::string& text)
{
    return SecurityMethod::isEbicsSecurityMethod(text);
}

BaseSecurityBox::IniLetterPtr CardSecurityBoxEBICS::getIniLetter()
{
    return makeIniLetterOfBox(*this, IniLetter::KindEbics);
}

void CardSecurityBoxEBICS::releaseMedium()
{
    // The next card may hold a key of another length; a kept value would let checkA005Support()
    // judge the new card by the old key.
    digitalKeyBits_.reset();
    CardSecurityBox::releaseMedium();
}

int32_t CardSecurityBoxEBICS::digitalKeyBitLength()
{
    // The cached length counts only while a media factory exists. Without one it is read again
    // even if a value is still there.
    if (!digitalKeyBits_.has_value() || !hasMediaFactory()) {
        digitalKeyBits_ = getUserDigSignKeyBitLength();
    }
    return *digitalKeyBits_;
}

void CardSecurityBoxEBICS::completeSecurityMethod()
{
    // A version that is present, whether configured or stored by an earlier call, ends the method
    // before the key length is asked for.
    if (getSecurityMethod().hasDigitalSignatureType()) {
        return;
    }
    const int32_t bits = digitalKeyBitLength();
    const SecurityMethod method = getSecurityMethod();
    // The new method is built from the old authentication part, so a method without one fails here
    // and nothing is stored.
    if (!method.hasAuthSignatureType()) {
        raiseInvalidMethod();
    }
    // 1024 bits give A004, 2048 bits give A005. A006 is not chosen by key length; the security
    // method or the caller has to name it.
    const DigitalSignatureType digital(bits > kLongestA004KeyBits ? DigitalSignatureType::A005
                                                                  : DigitalSignatureType::A004);
    setSecurityMethod(SecurityMethod(method.getAuthSignatureType(), digital));
}

// With a digital signature key of 1024 bits A005 ends here, with one of 2048 bits it passes. The
// length is the last condition, so other key types and versions pass without asking for it.
void CardSecurityBoxEBICS::checkA005Support(const KeyIdentifier& key,
                                            const DigitalSignatureType& type)
{
    // The version asked for, not only the box's: a short key signs no A005
    // whichever way the version was chosen.
    if (key.getKeyType() == SecurityApi::KeyType::UserDigitalSigning &&
        type.getCode() == DigitalSignatureType::A005 &&
        digitalKeyBitLength() <= kLongestA004KeyBits) {
        throw SecurityApi::SelectCardApplicationException("Card does not support A005", 0,
                                                          SecurityApi::SourceLine::current().line(),
                                                          kSource.text());
    }
}

// The caller's version wins over the box's, so a single call can sign as X001 while the box is set
// to X002; the box's method stays as it is.
AuthSignatureType CardSecurityBoxEBICS::authTypeOf(const Optional<AuthSignatureType>& type)
{
    if (type.has_value()) {
        return *type;
    }
    const SecurityMethod method = getSecurityMethod();
    if (!method.hasAuthSignatureType()) {
        raiseInvalidMethod();
    }
    return method.getAuthSignatureType();
}

// Unlike authTypeOf(), this checks the version from either source, because the switch that uses it
// has no branch that raises.
DigitalSignatureType CardSecurityBoxEBICS::digitalTypeOf(const Optional<DigitalSignatureType>& type)
{
    if (type.has_value()) {
        if (!isEbicsDigitalType(*type)) {
            raiseInvalidMethod();
        }
        return *type;
    }
    const SecurityMethod method = getSecurityMethod();
    if (!method.hasDigitalSignatureType() ||
        !isEbicsDigitalType(method.getDigitalSignatureType())) {
        raiseInvalidMethod();
    }
    return method.getDigitalSignatureType();
}

void CardSecurityBoxEBICS::traceBase64(const char* label, const ByteArray& value) const
{
    // Spares the Base64 conversion when there is no logger.
    if (getLogger() != nullptr) {
        trace(label + Tools::byteArrayToBase64(value));
    }
}

SecurityBox::ByteArray
CardSecurityBoxEBICS::computeAutSignature(const KeyIdentifier& key, const ByteArray& data,
                                          const Optional<AuthSignatureType>& type)
{
    // Authentication signatures complete the method as well, so a first X002 signature may already
    // read the key length and settle the digital version for later calls.
    completeSecurityMethod();
    const Kinds kinds = authKindsOf(authTypeOf(type));
    return mediaFactory().getSigner()->signData(key, data, kinds.padding, kinds.hash);
}

SecurityBox::ByteArray CardSecurityBoxEBICS::computeAutSignatureOfHashValue(
    const KeyIdentifier& key, const ByteArray& hashValue, const Optional<AuthSignatureType>& type)
{
    completeSecurityMethod();
    const Kinds kinds = authKindsOf(authTypeOf(type));
    traceBase64("Given hashvalue: ", hashValue);
    // The value goes to the signer unchanged; the hash kind passed with it has to match the hash
    // it was made with.
    return mediaFactory().getSigner()->signHashValue(key, hashValue, kinds.padding, kinds.hash);
}

SecurityBox::ByteArray
CardSecurityBoxEBICS::computeDigSignature(const KeyIdentifier& key, const ByteArray& data,
                                          const Optional<DigitalSignatureType>& type)
{
    completeSecurityMethod();
    const DigitalSignatureType chosen = digitalTypeOf(type);
    // Checked before hashing, so an A005 that the card's key cannot sign costs no work on the
    // order data.
    checkA005Support(key, chosen);
    // The EBICS hash value: RIPEMD-160 or SHA-256 without CR, LF and Ctrl-Z.
    const ByteArray hashValue = chosen.getHashFunction()(data);
    traceBase64("Calculated hashvalue: ", hashValue);
    // Passing `chosen` and not `type` keeps the second method on the version whose hash was just
    // made. It repeats the checks, and the trace shows the same value twice, as calculated and as
    // given.
    return computeDigSignatureOfHashValue(key, hashValue, chosen);
}

SecurityBox::ByteArray
CardSecurityBoxEBICS::computeDigSignatureOfHashValue(const KeyIdentifier& key,
                                                     const ByteArray& hashValue,
                                                     const Optional<DigitalSignatureType>& type)
{
    completeSecurityMethod();
    const DigitalSignatureType chosen = digitalTypeOf(type);
    checkA005Support(key, chosen);
    traceBase64("Given hashvalue: ", hashValue);
    // mediaFactory() is called ahead of getMediumType() in the A006 branch, the same order as in
    // updateUserKeyInfoFromSecurityMethod().
    SecurityApi::Signer& signer = *mediaFactory().getSigner();
    switch (chosen.getCode()) {
    case DigitalSignatureType::A005:
        return signer.signHashValue(key, hashValue, kPaddingPkcs1, kHashSha256);
    case DigitalSignatureType::A006: {
        // The authentication key of a SECCOS 6 or 7 card hashes what it
        // gets before it pads; every other key pads the value as given, so
        // it gets the hash the signature is made over.
        const int32_t medium = getMediumType();
        // On a SECCOS 7 card the UserSigning key gets hashValue as it stands, while the
        // UserDigitalSigning key of the same card gets sha256(hashValue). On a SECCOS 5 card both
        // keys get the second form.
        const bool cardHashes =
            (medium == CardMediumType::Seccos6 || medium == CardMediumType::Seccos7) &&
            key.getKeyType() == SecurityApi::KeyType::UserSigning;
        return signer.signHashValue(key, cardHashes ? hashValue : SecurityApi::sha256(hashValue),
                                    kPaddingPss, kHashSha256);
    }
    // Just A004 arrives here, as digitalTypeOf() lets three versions through and the other two
    // have their own case.
    default:
        return signer.signHashValue(key, hashValue, kPaddingIso9796, kHashRipemd160);
    }
}

bool CardSecurityBoxEBICS::verifySignatureWithKey(const KeyIdentifier& key, const ByteArray& data,
                                                  const ByteArray& signature, bool unchecked)
{
    // The kinds are settled before the media factory is asked for, so a box without X001 or X002
    // raises first. `unchecked` merely selects the verifier's method; both get the same arguments.
    const Kinds kinds = authKindsOf(authTypeOf({}));
    SecurityApi::SignatureVerifier* verifier = mediaFactory().getSignatureVerifier();
    return unchecked
               ? verifier->verifyDataUnchecked(key, data, signature, kinds.padding, kinds.hash)
               : verifier->verifyData(key, data, signature, kinds.padding, kinds.hash);
}

void CardSecurityBoxEBICS::updateUserKeyInfoFromSecurityMethod()
{
    const SecurityMethod method = getSecurityMethod();
    // Stands when the method names no digital version and the card is not a SECCOS 5 one. That
    // choice is local to this call: the security method is not changed, and
    // completeSecurityMethod() decides by key length instead.
    int32_t digital = DigitalSignatureType::A005;
    if (method.hasDigitalSignatureType()) {
        digital = method.getDigitalSignatureType().getCode();
    } else {
        // The card decides: start it first, as the key records need it.
        mediaFactory();
        if (getMediumType() == CardMediumType::Seccos5) {
            digital = DigitalSignatureType::A004;
        }
    }
    int32_t version = 0;
    switch (digital) {
    case DigitalSignatureType::A004:
        version = 5;
        break;
    case DigitalSignatureType::A005:
        version = 8;
        break;
    case DigitalSignatureType::A006:
        version = 9;
        break;
    default:
        // Raises ahead of updateUserKeyInfo(), so a version outside the three cases does not reach
        // the key records.
        raiseInvalidMethod();
    }
    // Numbers first: each user key gets number `version`, version 1.
    updateUserKeyInfo(version, 1, version, 1, version, 1);
}

HeapObjectPtr<SecurityMethodChecker>
CardSecurityBoxEBICS::createSecurityMethodChecker(HeapObjectPtr<Logger> /*logger*/)
{
    return SecurityApi::makeHeapObject<CardSecurityMethodCheckerEBICS>(getLogger());
}

HeapObjectPtr<CardStarter>
CardSecurityBoxEBICS::createCardStarter(HeapObjectPtr<SecurityApi::AbstractCardReader> cardReader)
{
    // The starter takes over this method's reference to the reader, and gets the input parameters
    // besides the logger and callbacks.
    return SecurityApi::makeHeapObject<CardStarterEBICS>(
        getLogger(), getInputParameters(), callBackContainer(), std::move(cardReader));
}

} // namespace ZeroradaRudazazUdozar
