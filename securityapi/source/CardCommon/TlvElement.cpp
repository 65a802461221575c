#include "CardCommon/TlvElement.h"

namespace SecurityApi {

TlvElement::TlvElement(const ByteArray& tag, const ByteArray& value) : value_(value), tag_(tag) {}

} // namespace SecurityApi
