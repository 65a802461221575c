#pragma once

#include "Common/Values/ByteArray.h"

#include <vector>

namespace SecurityApi {

// One tag-length-value element of card data: the tag bytes and the value.
class TlvElement {
public:
    TlvElement(ByteArray tag, ByteArray value);

    const ByteArray& getTag() const noexcept { return tag_; }
    const ByteArray& getValue() const noexcept { return value_; }

private:
    ByteArray value_;
    ByteArray tag_;
};

// Elements in the order they stand in the parsed data.
using TlvElementList = std::vector<TlvElement>;

} // namespace SecurityApi
