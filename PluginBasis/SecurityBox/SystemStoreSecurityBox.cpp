/*
 * Adapts a certificate context to the security-box interface. Identity, key parts and the encoded
 * certificate are read straight from the context, while the signing calls first settle their
 * signature parameters and then meet in signOnHelperThread(), which has a helper thread do the
 * work. Operations the box does not offer end in an exception instead of a neutral result, so
 * callers have to consult the capability answers first. The context and the invoker are
 * dereferenced without a null test and must both be set.
 */
#include "SecurityBox/SystemStoreSecurityBox.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "SecurityBox/UnsupportedOperationException.h"
#include "SecurityBox/WinCryptHelperTask.h"
#include "SecurityBox/WinCryptoProvider.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

// Source labels handed to the exceptions. The refusal helpers differ in which label they pass, so
// moving a method from one helper to another changes the origin that is reported.
constexpr const char* kHeaderSource = "pluginbasis\\SystemStoreSecurityBox";
constexpr const char* kSource = "PluginBasis/SystemStoreSecurityBox";

// The line comes in as an argument because __LINE__ written in here would name this helper for
// every refusal instead of the method that was called.
[[noreturn]] void refuseAsNotImplemented(int32_t line)
{
    throw UnsupportedOperationException("Not implemented.", line, kHeaderSource);
}

[[noreturn]] void refuseHereAsNotImplemented(int32_t line)
{
    throw UnsupportedOperationException("Not implemented.", line, kSource);
}

// Raises NotSupportedException, a different class from the UnsupportedOperationException of the
// helpers above. The getters for new keys and new certificates use it, so a handler for one class
// should not be assumed to cover the other.
[[noreturn]] void notSupportedByMedium(const char* message, int32_t line)
{
    throw SecurityApi::NotSupportedException(message, line, kSource);
}

std::string asByteText(const SecurityApi::ByteArray& bytes)
{
    return bytes.toStdString();
}

} // namespace

// The members are initialised in the order the class declares them. chooseSecurityMethod() runs in
// the middle of that, which works because it is static and looks only at its argument.
SystemStoreSecurityBox::SystemStoreSecurityBox(
    SecurityApi::HeapObjectPtr<WinCertContext> certContext,
    const Optional<SecurityMethod>& securityMethod, SignatureKind kind,
    SecurityApi::HeapObjectPtr<InputParameters> inputParameters,
    SecurityApi::HeapObjectPtr<Logger> logger,
    SecurityApi::HeapObjectPtr<HelperThreadInvoker> helperThreadInvoker)
    : BaseSecurityBox(kind, std::move(inputParameters), std::move(logger)),
      certContext_(std::move(certContext)), securityMethod_(chooseSecurityMethod(securityMethod)),
      helperThreadInvoker_(std::move(helperThreadInvoker))
{
}

SystemStoreSecurityBox::~SystemStoreSecurityBox() = default;

// An invalid method is treated like a missing one and silently replaced by the default, so the box
// always has a method to fall back on when a signing call names no type. The A005 rule of
// isValidSecurityMethod() is not applied here.
SecurityMethod
SystemStoreSecurityBox::chooseSecurityMethod(const Optional<SecurityMethod>& securityMethod)
{
    if (securityMethod && securityMethod->isValid()) {
        return *securityMethod;
    }
    return SecurityMethod(AuthSignatureType(AuthSignatureType::X001),
                          DigitalSignatureType(DigitalSignatureType::A005));
}

// Accepts the call and does nothing, whereas the card-reader getters below throw.
void SystemStoreSecurityBox::setCardReaderShared(bool) {}

// The thumbprint serves as media id and as customer system id alike, so both getters return the
// same text and change together when another certificate is used.
std::string SystemStoreSecurityBox::getMediaId()
{
    return certContext_->getSha1Thumbprint();
}

std::string SystemStoreSecurityBox::getCustSysId()
{
    return certContext_->getSha1Thumbprint();
}

CardReaderClass SystemStoreSecurityBox::getCardReaderClass()
{
    refuseAsNotImplemented(__LINE__);
}

BaseSecurityBox::ByteArray SystemStoreSecurityBox::getSecoderCardReaderId()
{
    refuseAsNotImplemented(__LINE__);
}

SecurityMethod SystemStoreSecurityBox::parseSecurityMethod(const std::string& text)
{
    return SecurityMethod::parseEbics(text);
}

bool SystemStoreSecurityBox::isValidSecurityMethod(const std::string& text)
{
    // The syntax test comes before the parser, so text that is not an EBICS method gives false
    // without being parsed.
    if (!SecurityMethod::isEbicsSecurityMethod(text)) {
        return false;
    }
    const SecurityMethod method = SecurityMethod::parseEbics(text);
    // Presence is tested before the type is read. A method with A005 passes; one with A004, or
    // without a digital part, is turned down.
    return method.hasDigitalSignatureType() &&
           method.getDigitalSignatureType().getCode() == DigitalSignatureType::A005;
}

// A type given by the caller wins over the box's own. In a box with X001/A005, a call without a
// type gets the parameters of X001, and the digital counterpart below gets those of A005.
SignatureParameters
SystemStoreSecurityBox::authParameters(const Optional<AuthSignatureType>& type) const
{
    return SignatureParameters::of(type ? *type : securityMethod_.getAuthSignatureType());
}

SignatureParameters
SystemStoreSecurityBox::digitalParameters(const Optional<DigitalSignatureType>& type) const
{
    return SignatureParameters::of(type ? *type : securityMethod_.getDigitalSignatureType());
}

// Common end of the four working signing methods. isHashValue tells the task whether the bytes are
// an already computed hash or the data itself, and params must already be resolved, since the
// box's security method is not consulted here.
BaseSecurityBox::ByteArray
SystemStoreSecurityBox::signOnHelperThread(const ByteArray& data, bool isHashValue,
                                           const SignatureParameters& params)
{
    const ByteArray copy = data;
    // The provider is created on the calling thread, before the switch; only the task built around
    // it goes to the helper thread.
    const SecurityApi::HeapObjectPtr<WinCryptoProvider> provider =
        certContext_->createCryptoProvider();
    const SecurityApi::HeapObjectPtr<WinCryptHelperTask> task =
        WinCryptHelperTask::make(getLogger(), provider, isHashValue, copy, params);
    // The signature is fetched from the task right after this call, so the invoker has to block
    // until the task has finished. An invoker that merely queued the task would break the next
    // line.
    helperThreadInvoker_->invokeOnHelperThread(task);
    return task->getSignature();
}

BaseSecurityBox::ByteArray SystemStoreSecurityBox::signAut(const ByteArray& data,
                                                           const Optional<AuthSignatureType>& type)
{
    return signOnHelperThread(data, false, authParameters(type));
}

BaseSecurityBox::ByteArray
SystemStoreSecurityBox::signDig(const ByteArray& data, const Optional<DigitalSignatureType>& type)
{
    return signOnHelperThread(data, false, digitalParameters(type));
}

// Differs from signAut() only in the flag: true marks the input as a finished hash. Mixing up the
// two methods would still compile, as both take a plain ByteArray.
BaseSecurityBox::ByteArray
SystemStoreSecurityBox::signHashValueAut(const ByteArray& hashValue,
                                         const Optional<AuthSignatureType>& type)
{
    return signOnHelperThread(hashValue, true, authParameters(type));
}

BaseSecurityBox::ByteArray
SystemStoreSecurityBox::signHashValueDig(const ByteArray& hashValue,
                                         const Optional<DigitalSignatureType>& type)
{
    return signOnHelperThread(hashValue, true, digitalParameters(type));
}

// Hashes are not handed out by this box. A caller holding the full data passes it to signAut() or
// signDig(), and one that has a hash already uses the signHashValue methods.
BaseSecurityBox::ByteArray
SystemStoreSecurityBox::computeHashValueAut(const ByteArray&, const Optional<AuthSignatureType>&)
{
    refuseAsNotImplemented(__LINE__);
}

BaseSecurityBox::ByteArray
SystemStoreSecurityBox::computeHashValueDig(const ByteArray&, const Optional<DigitalSignatureType>&)
{
    refuseAsNotImplemented(__LINE__);
}

// Not to be confused with signDig(), which does produce a signature with the digital type; this
// method and the two after it only throw.
BaseSecurityBox::ByteArray
SystemStoreSecurityBox::signDigitally(const ByteArray&, const Optional<DigitalSignatureType>&)
{
    refuseHereAsNotImplemented(__LINE__);
}

BaseSecurityBox::ByteArray
SystemStoreSecurityBox::signHashValueDigitally(const ByteArray&,
                                               const Optional<DigitalSignatureType>&)
{
    refuseHereAsNotImplemented(__LINE__);
}

BaseSecurityBox::ByteArray
SystemStoreSecurityBox::computeHashValueDigitally(const ByteArray&,
                                                  const Optional<DigitalSignatureType>&)
{
    refuseHereAsNotImplemented(__LINE__);
}

// Throws instead of returning false, so a caller cannot mistake the refusal for a signature that
// failed verification.
bool SystemStoreSecurityBox::verifySignature(const ByteArray&, const ByteArray&, bool)
{
    refuseAsNotImplemented(__LINE__);
}

// The key is not available as a PublicKeyRSA object; the modulus and exponent getters below
// deliver its parts instead.
BaseSecurityBox::PublicKeyRSA SystemStoreSecurityBox::getPublicUserSignKey()
{
    throw UnsupportedOperationException("not implemented", __LINE__, kSource);
}

BaseSecurityBox::PublicKeyRSA SystemStoreSecurityBox::getNewPublicUserSignKey()
{
    notSupportedByMedium("getNewPublicUserSignKey not supported by medium.", __LINE__);
}

std::string SystemStoreSecurityBox::getPublicUserSignKeyModulus()
{
    return asByteText(certContext_->getPublicKeyModulus());
}

std::string SystemStoreSecurityBox::getPublicUserSignKeyExponent()
{
    return asByteText(certContext_->getPublicKeyExponent());
}

// Forwards to the signature key getter and therefore ends in the same exception, which carries the
// line of that getter and not of this one.
BaseSecurityBox::PublicKeyRSA SystemStoreSecurityBox::getPublicUserCiphKey()
{
    return getPublicUserSignKey();
}

BaseSecurityBox::PublicKeyRSA SystemStoreSecurityBox::getNewPublicUserCiphKey()
{
    notSupportedByMedium("getNewPublicUserCiphKey not supported by medium.", __LINE__);
}

// Modulus and exponent come from the same certificate key as for signing, so the encryption
// getters and the signature getters give equal values.
std::string SystemStoreSecurityBox::getPublicUserCiphKeyModulus()
{
    return asByteText(certContext_->getPublicKeyModulus());
}

std::string SystemStoreSecurityBox::getPublicUserCiphKeyExponent()
{
    return asByteText(certContext_->getPublicKeyExponent());
}

BaseSecurityBox::PublicKeyRSA SystemStoreSecurityBox::getPublicUserDigSignKey()
{
    refuseAsNotImplemented(__LINE__);
}

BaseSecurityBox::PublicKeyRSA SystemStoreSecurityBox::getNewPublicUserDigSignKey()
{
    notSupportedByMedium("getNewPublicUserDigSignKey not supported by medium.", __LINE__);
}

std::string SystemStoreSecurityBox::getPublicUserDigSignKeyModulus()
{
    refuseAsNotImplemented(__LINE__);
}

std::string SystemStoreSecurityBox::getPublicUserDigSignKeyExponent()
{
    refuseAsNotImplemented(__LINE__);
}

BaseSecurityBox::ByteArray SystemStoreSecurityBox::getUserSignKeyCertificate()
{
    return certContext_->getEncoded();
}

BaseSecurityBox::ByteArray SystemStoreSecurityBox::getNewUserSignKeyCertificate()
{
    notSupportedByMedium("getNewUserSignKeyCertificate not supported by medium.", __LINE__);
}

BaseSecurityBox::ByteArray SystemStoreSecurityBox::getUserDigSignKeyCertificate()
{
    refuseAsNotImplemented(__LINE__);
}

BaseSecurityBox::ByteArray SystemStoreSecurityBox::getNewUserDigSignKeyCertificate()
{
    notSupportedByMedium("getNewUserDigSignKeyCertificate not supported by medium.", __LINE__);
}

// The box holds no PIN to compare with, so this check and the three after it throw instead of
// judging the argument.
bool SystemStoreSecurityBox::isPinValid(const ByteArray&)
{
    refuseAsNotImplemented(__LINE__);
}

bool SystemStoreSecurityBox::isNewPinValid(const ByteArray&)
{
    refuseAsNotImplemented(__LINE__);
}

bool SystemStoreSecurityBox::isDigitalPinValid(const ByteArray&)
{
    refuseAsNotImplemented(__LINE__);
}

bool SystemStoreSecurityBox::isNewDigitalPinValid(const ByteArray&)
{
    refuseAsNotImplemented(__LINE__);
}

// The length and format queries throw too. No number such as 0 comes back that a caller could take
// for a real limit.
int32_t SystemStoreSecurityBox::getMinPinLength()
{
    refuseAsNotImplemented(__LINE__);
}

int32_t SystemStoreSecurityBox::getMaxPinLength()
{
    refuseAsNotImplemented(__LINE__);
}

bool SystemStoreSecurityBox::isPinNumeric()
{
    refuseAsNotImplemented(__LINE__);
}

int32_t SystemStoreSecurityBox::getMinDigitalPinLength()
{
    refuseAsNotImplemented(__LINE__);
}

int32_t SystemStoreSecurityBox::getMaxDigitalPinLength()
{
    refuseAsNotImplemented(__LINE__);
}

bool SystemStoreSecurityBox::isDigitalPinNumeric()
{
    refuseAsNotImplemented(__LINE__);
}

} // namespace ZeroradaRudazazUdozar
