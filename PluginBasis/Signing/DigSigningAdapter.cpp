/*
 * Passes signing requests on to the security box's digital-signature calls and keeps the results
 * through setSignatureValue and signEach, which the base class supplies. An empty type leaves the
 * choice to the box; just the list call can name a type per item. The plain hash value is asked of
 * the box, while the filtered ones go through computeDigitalHashValue with the digital type of the
 * box's current method.
 */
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
    signEach(hashValues, [&](uint32_t i, const ByteArray& hashValue) {
        Optional<DigitalSignatureType> type;
        // The method list may be null or shorter than the hash list, so both are tested before the
        // index is used. With three hash values and one method, items 1 and 2 keep an empty type.
        if (methods && methods->getCount() > i && (*methods)[i].hasDigitalSignatureType()) {
            type = (*methods)[i].getDigitalSignatureType();
        }
        std::string signature = box_->signHashValueDigitally(hashValue, type).toStdString();
        // The name is asked for with the type that has just signed, so that an item's value and
        // method name belong together.
        return std::pair(std::move(signature), box_->getDigitalSignatureTypeName(type));
    });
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

DigSigningAdapter::ByteArray
DigSigningAdapter::computeFilteredHashValue(const SecurityApi::PieceSource& data)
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
