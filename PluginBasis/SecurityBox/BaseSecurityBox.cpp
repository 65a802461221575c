/*
 * Supplies the shared behaviour of every security box: generic requests to sign, to hash or to
 * name a type are sent to the authentication or the digital variant. The choice depends only on
 * the signature kind given at construction, not on what the caller's method contains. The concrete
 * box does the actual work through its virtual operations and supplies the security method, which
 * is fetched anew whenever it is needed.
 */
#include "SecurityBox/BaseSecurityBox.h"

#include "Common/Exceptions/Raise.h"
#include "SecurityBox/UnsupportedOperationException.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

using SecurityApi::HeapObjectPtr;

namespace {

// The source path every "not implemented" default reports.
constexpr SecurityApi::ErrorSource kSourceFile{"pluginbasis/BaseSecurityBox"};

} // namespace

// Both pointers are taken by value and moved, so the box keeps the caller's reference without
// counting another one. The signature kind has no setter and stays fixed for the life of the box.
BaseSecurityBox::BaseSecurityBox(SignatureKind signatureKind,
                                 HeapObjectPtr<InputParameters> inputParameters,
                                 HeapObjectPtr<Logger> logger)
    : signatureKind_(signatureKind), inputParameters_(std::move(inputParameters)),
      logger_(std::move(logger))
{
}

BaseSecurityBox::~BaseSecurityBox()
{
    logger_.release();
    inputParameters_.release();
}

// `where` is a default argument, so it is evaluated at the call and names the line of the
// operation that lacks a body. As the function never returns, operations with a result can consist
// of this call alone.
void BaseSecurityBox::notImplemented(SecurityApi::SourceLine where)
{
    SecurityApi::raise<UnsupportedOperationException>({kSourceFile, where}, "not implemented");
}

// Unlike the Secoder operations that raise, this default succeeds, so a caller must take an empty
// array as "no signature made".
BaseSecurityBox::ByteArray BaseSecurityBox::generateSecoderSignature(HasherPtr hasher)
{
    hasher.release();
    return ByteArray();
}

std::string BaseSecurityBox::getSecurityMethodName()
{
    return getSecurityMethod().toString();
}

std::string BaseSecurityBox::getSignatureTypeName(const SecurityMethod& method)
{
    if (signsDigitally()) {
        return method.getDigitalSignatureType().getName();
    }
    return method.getAuthSignatureType().getName();
}

std::string BaseSecurityBox::getAuthSignatureTypeName()
{
    return getSecurityMethod().getAuthSignatureType().getName();
}

// Follows the kind of the box, whereas getDigitalPaddingKind reads the digital type in any case.
int32_t BaseSecurityBox::getPaddingKind()
{
    const SecurityMethod method = getSecurityMethod();
    if (signsDigitally()) {
        return method.getDigitalSignatureType().getPaddingKind();
    }
    return method.getAuthSignatureType().getPaddingKind();
}

int32_t BaseSecurityBox::getHashKind()
{
    const SecurityMethod method = getSecurityMethod();
    if (signsDigitally()) {
        return method.getDigitalSignatureType().getHashKind();
    }
    return method.getAuthSignatureType().getHashKind();
}

// With a type given, the box's security method is not read at all, so a box without a digital part
// can still answer.
std::string BaseSecurityBox::getDigitalSignatureTypeName(const Optional<DigitalSignatureType>& type)
{
    if (type.has_value()) {
        return type->getName();
    }
    return getSecurityMethod().getDigitalSignatureType().getName();
}

int32_t BaseSecurityBox::getDigitalPaddingKind()
{
    return getSecurityMethod().getDigitalSignatureType().getPaddingKind();
}

int32_t BaseSecurityBox::getDigitalHashKind()
{
    return getSecurityMethod().getDigitalSignatureType().getHashKind();
}

namespace {

// The part of a caller's method that the Aut or Dig operation gets; nothing
// lets that operation use the box's own type.
Optional<AuthSignatureType> authPartOf(const Optional<SecurityMethod>& method)
{
    // Asked first because reading a missing part fails; an absent part is to come out as unset
    // instead.
    if (method.has_value() && method->hasAuthSignatureType()) {
        return method->getAuthSignatureType();
    }
    return std::nullopt;
}

Optional<DigitalSignatureType> digitalPartOf(const Optional<SecurityMethod>& method)
{
    if (method.has_value() && method->hasDigitalSignatureType()) {
        return method->getDigitalSignatureType();
    }
    return std::nullopt;
}

} // namespace

// A part that does not fit the box is ignored without an error: a digital box given a method with
// only an authentication type calls signDig with no type.
BaseSecurityBox::ByteArray BaseSecurityBox::sign(const ByteArray& data,
                                                 const Optional<SecurityMethod>& method)
{
    if (signsDigitally()) {
        return signDig(data, digitalPartOf(method));
    }
    return signAut(data, authPartOf(method));
}

// Selects by the same test as computeHashValue, so a hash made there and signed here with the same
// method stays with one type.
BaseSecurityBox::ByteArray BaseSecurityBox::signHashValue(const ByteArray& hashValue,
                                                          const Optional<SecurityMethod>& method)
{
    if (signsDigitally()) {
        return signHashValueDig(hashValue, digitalPartOf(method));
    }
    return signHashValueAut(hashValue, authPartOf(method));
}

BaseSecurityBox::ByteArray BaseSecurityBox::computeHashValue(const ByteArray& data,
                                                             const Optional<SecurityMethod>& method)
{
    if (signsDigitally()) {
        return computeHashValueDig(data, digitalPartOf(method));
    }
    return computeHashValueAut(data, authPartOf(method));
}

HeapObjectPtr<InputParameters> BaseSecurityBox::getInputParameters() const
{
    return inputParameters_;
}

HeapObjectPtr<Logger> BaseSecurityBox::getLogger() const
{
    return logger_;
}

// Calls the virtual overload, so a box that overrides that one also changes this answer.
std::string BaseSecurityBox::getSignatureTypeName()
{
    return getSignatureTypeName(getSecurityMethod());
}

} // namespace ZeroradaRudazazUdozar
