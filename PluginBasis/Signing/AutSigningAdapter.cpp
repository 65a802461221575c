/*
 * Passes signing and hashing on to a security box and keeps the results where the signing
 * interface expects them. Single signatures go to the box without a method, while a list may bring
 * one method per hash value. Filtered hash values are computed outside the box, from its own
 * method and signature kind. The box is used without a null check, so one must be given.
 */
#include "Signing/AutSigningAdapter.h"

#include "Signing/HashValues.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

AutSigningAdapter::AutSigningAdapter(SecurityApi::HeapObjectPtr<BaseSecurityBox> box)
    : box_(std::move(box))
{
}

void AutSigningAdapter::sign(const ByteArray& data)
{
    setSignatureValue(box_->sign(data, std::nullopt).toStdString());
}

void AutSigningAdapter::signHashValue(const ByteArray& hashValue)
{
    setSignatureValue(box_->signHashValue(hashValue, std::nullopt).toStdString());
}

void AutSigningAdapter::signHashValueList(const HashValueList& hashValues,
                                          const MethodList& methods)
{
    signEach(hashValues, [&](uint32_t i, const ByteArray& hashValue) {
        Optional<SecurityMethod> method;
        // The method list may be null or shorter than the hash list: with three hashes and two
        // methods, index 2 finds none, and the box is called with an empty method.
        if (methods && methods->getCount() > i) {
            method = (*methods)[i];
        }
        std::string signature = box_->signHashValue(hashValue, method).toStdString();
        // The type name has to describe the method this signature was made with, so it follows the
        // same choice.
        return std::pair(std::move(signature), method.has_value()
                                                   ? box_->getSignatureTypeName(*method)
                                                   : box_->getSignatureTypeName());
    });
}

AutSigningAdapter::ByteArray AutSigningAdapter::computeHashValue(const ByteArray& data)
{
    return box_->computeHashValue(data, std::nullopt);
}

namespace {

// The data as a whole or in pieces.
template <class Data>
SecurityApi::ByteArray filteredHashValue(BaseSecurityBox& box, const Data& data)
{
    const SecurityMethod method = box.getSecurityMethod();
    // The kind decides which half of the box's method counts; any kind other than digital is
    // hashed by the authentication type.
    if (box.getSignatureKind() == SignatureKindDigital) {
        return computeDigitalHashValue(box.getLogger(), method.getDigitalSignatureType(), data);
    }
    return computeAuthHashValue(box.getLogger(), method.getAuthSignatureType(), data);
}

} // namespace

AutSigningAdapter::ByteArray AutSigningAdapter::computeFilteredHashValue(const ByteArray& data)
{
    return filteredHashValue(*box_, data);
}

AutSigningAdapter::ByteArray
AutSigningAdapter::computeFilteredHashValue(const SecurityApi::PieceSource& data)
{
    return filteredHashValue(*box_, data);
}

bool AutSigningAdapter::isSignatureCounterSupported()
{
    return box_->isSignatureCounterSupported();
}

std::string AutSigningAdapter::getSignatureMethodName()
{
    return box_->getSignatureTypeName();
}

int32_t AutSigningAdapter::getSignatureCounter()
{
    return box_->getSignatureCounter();
}

} // namespace ZeroradaRudazazUdozar
