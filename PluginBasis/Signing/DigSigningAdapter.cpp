#include "Signing/DigSigningAdapter.h"

#include "Signing/HashValues.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

DigSigningAdapter::DigSigningAdapter(SecurityApi::HeapObjectPtr<BaseSecurityBox> box)
    : box_(std::move(box))
{
}

void DigSigningAdapter::sign(const ByteArray& data)
{
    setSignatureValue(box_->signDigitally(data, std::nullopt).toStdString());
}

void DigSigningAdapter::signHashValue(const ByteArray& hashValue)
{
    setSignatureValue(box_->signHashValueDigitally(hashValue, std::nullopt).toStdString());
}

void DigSigningAdapter::signHashValueList(const HashValueList& hashValues,
                                          const MethodList& methods)
{
    auto signatures = SecurityApi::makeHeapObject<SecurityApi::HeapArray<std::string>>();
    std::string names;
    const uint32_t count = hashValues ? hashValues->getCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        Optional<DigitalSignatureType> type;
        if (methods && methods->getCount() > i && (*methods)[i].hasDigitalSignatureType()) {
            type = (*methods)[i].getDigitalSignatureType();
        }
        signatures->add(box_->signHashValueDigitally((*hashValues)[i], type).toStdString());
        if (!names.empty()) {
            names += ",";
        }
        names += box_->getDigitalSignatureTypeName(type);
    }
    setSignatureValueList(std::move(signatures));
    if (!names.empty()) {
        setSignatureMethodList(std::move(names));
    }
}

DigSigningAdapter::ByteArray DigSigningAdapter::computeHashValue(const ByteArray& data)
{
    return box_->computeHashValueDigitally(data, std::nullopt);
}

DigSigningAdapter::ByteArray DigSigningAdapter::computeFilteredHashValue(const ByteArray& data)
{
    return computeDigitalHashValue(box_->getLogger(),
                                   box_->getSecurityMethod().getDigitalSignatureType(), data);
}

bool DigSigningAdapter::isSignatureCounterSupported()
{
    return box_->isSignatureCounterSupported();
}

std::string DigSigningAdapter::getSignatureMethodName()
{
    return box_->getDigitalSignatureTypeName(std::nullopt);
}

int32_t DigSigningAdapter::getSignatureCounter()
{
    return box_->getDigitalSignatureCounter();
}

} // namespace ZeroradaRudazazUdozar
