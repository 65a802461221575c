/*
 * Reads and writes length-prefixed fields in two forms: tagged records, and untagged byte strings
 * stored in reverse order inside a record value. A record found by findAll supplies the value that
 * readReversed then walks field by field, the caller's position carrying the state between calls.
 * encode and writeReversed produce the matching forms.
 */
#include "RdhDisk/RdhTlvCodec.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <cstring>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/RdhDisk/RdhTlvCodec"};

constexpr uint32_t kLengthWidth = 2;
constexpr uint32_t kMaxValueLength = 0xFFFF;

} // namespace

std::vector<RdhTlvCodec::Element> RdhTlvCodec::findAll(const ByteArray& data, const ByteArray& tag)
{
    std::vector<Element> found;
    const uint64_t size = data.size();
    const uint64_t tagWidth = tag.size();
    uint64_t position = 0;
    // The sums are 64-bit, so a length near the end of the data cannot wrap the position back to
    // an earlier element.
    while (position + tagWidth + kLengthWidth + 1 <= size) {
        const auto at = static_cast<uint32_t>(position);
        const uint32_t length = data.getUInt16LE(at + static_cast<uint32_t>(tagWidth));
        const uint64_t valueStart = position + tagWidth + kLengthWidth;
        // An empty tag matches at every position, and memcmp is then not called.
        if (tagWidth == 0 || std::memcmp(data.get() + at, tag.get(), tagWidth) == 0) {
            if (length == 0) {
                raise<ParameterException>(kSource, MessageId::EndPointerLessThanStartPointer);
            }
            if (valueStart + length > size) {
                raise<ParameterException>(kSource, MessageId::PositionTooHighByteArray);
            }
            found.push_back({tag, data.subArray(static_cast<uint32_t>(valueStart), length)});
        }
        // Each round moves on by at least the two length bytes, so the scan ends even when other
        // elements have empty values.
        position = valueStart + length;
    }
    return found;
}

ByteArray RdhTlvCodec::encode(const ByteArray& value, const ByteArray& tag)
{
    if (value.size() > kMaxValueLength) {
        raise<ParameterException>(kSource, "Record value too long for its length field.");
    }
    ByteArray record(tag);
    record.append(ByteArray(static_cast<int32_t>(value.size()), kLengthWidth, true));
    record.append(value);
    return record;
}

ByteArray RdhTlvCodec::readReversed(const ByteArray& value, uint32_t& position)
{
    // Widened before the addition: a position close to 2^32 would otherwise wrap and pass the
    // check.
    if (uint64_t(position) + kLengthWidth > value.size()) {
        raise<ParameterException>(kSource, MessageId::PositionTooHighByteArray);
    }
    const uint32_t length = value.getUInt16LE(position);
    if (uint64_t(position) + kLengthWidth + length > value.size()) {
        raise<ParameterException>(kSource, MessageId::PositionTooHighByteArray);
    }
    ByteArray bytes = value.subArray(position + kLengthWidth, length);
    if (value.isSensitive()) {
        bytes.setSensitive();
    }
    bytes.reverse();
    // Moved only after both checks, so a failed read leaves the caller's position alone. The bytes
    // 03 00 01 02 03 give 03 02 01 and advance it by 5; a length of 0 gives an empty array and
    // advances it by 2.
    position += kLengthWidth + length;
    return bytes;
}

ByteArray RdhTlvCodec::writeReversed(const ByteArray& bytes)
{
    if (bytes.size() > kMaxValueLength) {
        raise<ParameterException>(kSource, "Byte string too long for its length field.");
    }
    ByteArray reversed(bytes);
    reversed.reverse();
    ByteArray field(static_cast<int32_t>(bytes.size()), kLengthWidth, true);
    field.append(reversed);
    return field;
}

} // namespace SecurityApi
