/*
 * Takes over the tag and value arrays by moving them into the members.
 */
#include "CardCommon/TlvElement.h"

#include <utility>

namespace SecurityApi {

TlvElement::TlvElement(ByteArray tag, ByteArray value)
    : value_(std::move(value)), tag_(std::move(tag))
{
}

} // namespace SecurityApi
