/*
 * Walks a flat run of tag, length and value fields, and wraps a value into such a field. findAll
 * steps from element to element with readLength, which decodes the length bytes and reports how
 * far to advance. encapsulate writes the length forms that readLength decodes. No state is kept
 * between calls.
 */
#include "CardCommon/TlvParserAndGenerator.h"

#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <algorithm>
#include <cstdint>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/CardCommon/TlvParserAndGenerator"};

constexpr unsigned char kLongLengthOneByte = 0x81;
constexpr unsigned char kLongLengthTwoBytes = 0x82;

struct LengthField {
    uint32_t size;   // bytes of the length field itself
    uint32_t length; // bytes of the value
};

// The caller must make sure that the byte at `position` exists; the check here is for the extra
// length bytes. The bytes 82 01 2C give size 3 and length 300.
LengthField readLength(const ByteArray& data, uint32_t position)
{
    const unsigned char first = data.at(position);
    uint32_t extra = 0;
    if (first == kLongLengthOneByte) {
        extra = 1;
    } else if (first == kLongLengthTwoBytes) {
        extra = 2;
    }
    if (static_cast<uint64_t>(position) + 1 + extra > data.size()) {
        raise<ContentException>(kSource, MessageId::TlvValueInconsistent);
    }
    if (extra == 1) {
        return {2, data.at(position + 1)};
    }
    if (extra == 2) {
        return {3, data.getUInt16(position + 1)};
    }
    return {1, first};
}

} // namespace

TlvElementList TlvParserAndGenerator::findAll(const ByteArray& data, const ByteArray& tag)
{
    TlvElementList found;
    const uint32_t width = tag.empty() ? 1 : tag.size();
    uint64_t position = 0;
    // At least a tag and one length byte must remain, which is what readLength relies on. A
    // shorter rest at the end is ignored without an error.
    while (position + width + 1 <= data.size()) {
        const uint32_t tagPosition = static_cast<uint32_t>(position);
        position += width;
        const LengthField field = readLength(data, static_cast<uint32_t>(position));
        position += field.size;
        // Records hold many elements of other tags: they are compared where
        // they stand, and only the wanted ones are copied out.
        if (tag.empty() || std::equal(tag.get(), tag.get() + width, data.get() + tagPosition)) {
            // An unwanted element that runs past the end does not get here; it moves the position
            // beyond the data and so ends the loop.
            if (position + field.length > data.size()) {
                raise<ContentException>(kSource, MessageId::SizeTlvBlockExceeded);
            }
            if (field.length != 0) {
                found.emplace_back(data.subArray(tagPosition, width),
                                   data.subArray(static_cast<uint32_t>(position), field.length));
            }
        }
        position += field.length;
    }
    return found;
}

void TlvParserAndGenerator::encapsulate(ByteArray& value, const ByteArray& tag)
{
    const uint32_t length = value.size();
    ByteArray field;
    if (length < 0x80) {
        field.append(static_cast<unsigned char>(length));
    } else if (length <= 0xFF) {
        field.append(kLongLengthOneByte);
        field.append(static_cast<unsigned char>(length));
    } else if (length <= 0xFFFF) {
        field.append(kLongLengthTwoBytes);
        field.append(static_cast<unsigned char>(length >> 8));
        field.append(static_cast<unsigned char>(length & 0xFF));
    } else {
        raise<ParameterException>(kSource, MessageId::TlvValueInconsistent);
    }
    // The length field goes in first, so that the tag, inserted at the same place, ends up before
    // it. A value of 200 bytes becomes the tag, 81 C8 and the value. A value that is too long has
    // been refused by now and is left unchanged.
    value.insert(0, field);
    value.insert(0, tag);
}

} // namespace SecurityApi
