#pragma once

#include "Common/Values/ByteArray.h"

#include <vector>

namespace SecurityApi {

// The tag-length-value records of RDH-2 and RDH-10 key files: a two-byte
// tag, the value length as unsigned 16-bit little-endian, then the value.
// Files and record values that hold records are plain sequences of them.
class RdhTlvCodec {
public:
    struct Element {
        ByteArray tag;
        ByteArray value;
    };

    RdhTlvCodec() = delete;

    // Every element of `data` tagged `tag`, in order, each with a copy of its
    // value. The scan steps over other elements and ends when fewer than five
    // bytes remain, so an element starting that close to the end is never
    // examined, and it ends silently at another element whose length points
    // past the end. A matching element that runs past the end raises
    // ParameterException 54, one with an empty value 55: existing files are
    // read this way.
    static std::vector<Element> findAll(const ByteArray& data, const ByteArray& tag);

    // Tag, length and value. A value of 65536 bytes or more has no length
    // field and raises ParameterException.
    static ByteArray encode(const ByteArray& value, const ByteArray& tag);

    // A byte string inside a record value: its 2-byte little-endian length,
    // then its bytes least significant first. The reader takes it at
    // `position` into big-endian order and moves the position behind it;
    // ParameterException 54 when the length or the bytes reach past the end.
    // The writer refuses 65536 bytes or more with ParameterException.
    static ByteArray readReversed(const ByteArray& value, uint32_t& position);
    static ByteArray writeReversed(const ByteArray& bytes);

    // The tags of the key-file records.
    static ByteArray headerTag() { return ByteArray(std::string_view("VN")); }
    static ByteArray bankConnectionTag() { return ByteArray(std::string_view("KV")); }
    static ByteArray bankConnectionDataTag() { return ByteArray(std::string_view("KD")); }
    static ByteArray keyEntryTag() { return ByteArray(std::string_view("SE")); }
    static ByteArray bankKeyTag() { return ByteArray::fromHex("D653"); }
    static ByteArray dateTag() { return ByteArray(std::string_view("RD")); }
    static ByteArray macTag() { return ByteArray(std::string_view("DM")); }
};

} // namespace SecurityApi
