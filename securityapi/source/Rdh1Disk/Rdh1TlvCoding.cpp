/*
 * Reads and writes flat elements made of one tag byte, a two-byte length with the high byte first,
 * and the value. The search walks from header to header and collects the values under one tag; the
 * header function turns a bare value into such an element in place.
 */
#include "Rdh1Disk/Rdh1TlvCoding.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1TlvCoding"};

} // namespace

TlvElementList findRdh1TlvElements(const ByteArray& data, unsigned char tag)
{
    TlvElementList found;
    const unsigned char* bytes = data.get();
    uint64_t position = 0;
    // At least one byte must follow the header, so three bytes left at the end are not read as an
    // element. The 64-bit position cannot wrap when a length is added.
    while (position + kRdh1TlvHeaderLength < data.size()) {
        const auto p = static_cast<uint32_t>(position);
        // The bytes 0x01 0x2C give 1 * 256 + 44 = 300.
        const uint32_t length = uint32_t{bytes[p + 1]} << 8 | bytes[p + 2];
        // Lengths are checked for the wanted tag alone; other elements are stepped over, and one
        // that runs past the end just ends the walk.
        if (bytes[p] == tag) {
            const uint32_t first = p + kRdh1TlvHeaderLength;
            // The value is the bytes from first up to and including the last
            // one: an empty value puts the last before the first (55), one
            // running past the end reaches beyond the data (54).
            if (length == 0) {
                raise<ParameterException>(kSource, MessageId::EndPointerLessThanStartPointer);
            }
            if (uint64_t{first} + length > data.size()) {
                raise<ParameterException>(kSource, MessageId::PositionTooHighByteArray);
            }
            found.emplace_back(ByteArray(tag),
                               ByteArray(bytes + first, length, data.isSensitive()));
        }
        position += kRdh1TlvHeaderLength + uint64_t{length};
    }
    return found;
}

void addRdh1TlvHeader(ByteArray& data, unsigned char tag)
{
    if (data.size() > kRdh1MaxValueLength) {
        raise<ParameterException>(kSource, MessageId::ValueTooLong);
    }
    // Built before the insertion, which changes the size that the length bytes record.
    const unsigned char header[kRdh1TlvHeaderLength] = {
        tag, static_cast<unsigned char>(data.size() >> 8), static_cast<unsigned char>(data.size())};
    data.insert(0, ByteArray(header, kRdh1TlvHeaderLength));
}

bool hasRdh1Tag(const TlvElement& element, unsigned char tag)
{
    const ByteArray elementTag = element.getTag();
    return elementTag.size() == 1 && elementTag.at(0) == tag;
}

} // namespace SecurityApi
