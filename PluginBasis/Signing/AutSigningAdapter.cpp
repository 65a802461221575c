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
    auto signatures = SecurityApi::makeHeapObject<SecurityApi::HeapArray<std::string>>();
    std::string names;
    const uint32_t count = hashValues ? hashValues->getCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        Optional<SecurityMethod> method;
        if (methods && methods->getCount() > i) {
            method = (*methods)[i];
        }
        signatures->add(box_->signHashValue((*hashValues)[i], method).toStdString());
        if (!names.empty()) {
            names += ",";
        }
        names +=
            method.has_value() ? box_->getSignatureTypeName(*method) : box_->getSignatureTypeName();
    }
    setSignatureValueList(std::move(signatures));
    if (!names.empty()) {
        setSignatureMethodList(std::move(names));
    }
}

AutSigningAdapter::ByteArray AutSigningAdapter::computeHashValue(const ByteArray& data)
{
    return box_->computeHashValue(data, std::nullopt);
}

AutSigningAdapter::ByteArray AutSigningAdapter::computeFilteredHashValue(const ByteArray& data)
{
    const SecurityMethod method = box_->getSecurityMethod();
    if (box_->getSignatureKind() == SignatureKindDigital) {
        return computeDigitalHashValue(box_->getLogger(), method.getDigitalSignatureType(), data);
    }
    return computeAuthHashValue(box_->getLogger(), method.getAuthSignatureType(), data);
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
