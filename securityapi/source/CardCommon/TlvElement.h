#pragma once

#include "Common/Values/ByteArray.h"

#include <vector>

namespace SecurityApi {

// One tag-length-value element of card data: the tag bytes and the value.
class TlvElement {
public:
    TlvElement(const ByteArray& tag, const ByteArray& value);

    ByteArray getTag() const { return tag_; }
    ByteArray getValue() const { return value_; }

private:
    ByteArray value_;
    ByteArray tag_;
};

// Elements in the order they stand in the parsed data.
using TlvElementList = std::vector<TlvElement>;

} // namespace SecurityApi
