#pragma once

#include "CardCommon/TlvElement.h"
#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// Flat tag-length-value sequences of card data objects. Constructed tags are
// not descended into, and the tag width is the width of the tag asked for,
// not read from the tag bytes.
class TlvParserAndGenerator {
public:
    // The non-empty elements of `data` whose tag is `tag`; every non-empty
    // element when `tag` is empty (then tags are one byte wide). Lengths are
    // one byte, or 81 with one byte, or 82 with two bytes. ContentException
    // 510 when long-form length bytes are cut off, 509 when the value of a
    // wanted element runs past the end.
    static TlvElementList findAll(const ByteArray& data, const ByteArray& tag);

    // Turns `value` into tag, length field and value, in place. Values of
    // 65536 bytes or more have no length field and are refused.
    static void encapsulate(ByteArray& value, const ByteArray& tag);
};

} // namespace SecurityApi
