/*
 * Takes an RDH-1 key file apart into its tagged elements, checks its MAC and puts new files
 * together. split finds the F1 element, cuts out the envelope and scans the F1 value once for each
 * inner tag; it does not check the MAC, so the caller passes the envelope and the stored MAC value
 * to macMatches. write goes the other way: it checks the lengths, appends the elements with a
 * zeroed MAC value and then puts the computed MAC over those zeros. No state is kept between
 * calls.
 */
#include "Rdh1Disk/Rdh1DiskFileLayout.h"

#include "Common/Crypto/Des.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Values/ByteBuffer.h"
#include "Rdh1Disk/Rdh1DiskFileFileVersion.h"
#include "Rdh1Disk/Rdh1DiskFileMac.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"

#include <openssl/crypto.h>

#include <cstdint>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileLayout"};

// Returns the list rather than the element, so split can store it as it is. front() on the result
// is valid, because an empty list raises just as one with duplicates does.
TlvElementList exactlyOne(const ByteArray& data, unsigned char tag, const char* name)
{
    TlvElementList found = findRdh1TlvElements(data, tag);
    if (found.size() != 1) {
        raise<SecurityFileException>(kSource, MessageId::ErrorReadingSecurityFileTag, name);
    }
    return found;
}

// Counted in 64 bits, so that write can add up many records without the sum wrapping before it is
// checked.
uint64_t elementLength(const ByteArray& value)
{
    return kRdh1TlvHeaderLength + uint64_t{value.size()};
}

// The length goes in high byte first: 300 bytes give 0x01 0x2C. The casts drop whatever is above
// 16 bits, so the length must have been checked before.
void appendElement(ByteBuffer& buffer, unsigned char tag, const ByteArray& value)
{
    const unsigned char header[kRdh1TlvHeaderLength] = {
        tag, static_cast<unsigned char>(value.size() >> 8),
        static_cast<unsigned char>(value.size())};
    buffer.append(header, kRdh1TlvHeaderLength);
    buffer.append(value);
}

void checkValueLength(uint64_t length)
{
    if (length > kRdh1MaxValueLength) {
        raise<ParameterException>(kSource, MessageId::ValueTooLong);
    }
}

} // namespace

Rdh1DiskFileLayout::Parts Rdh1DiskFileLayout::split(const ByteArray& file)
{
    Parts parts;
    parts.files = exactlyOne(file, kRdh1FileTag, "tlvF1");
    const ByteArray content = parts.files.front().getValue();
    // The F1 header belongs to the envelope, because the MAC covers the tag and length bytes too.
    parts.envelope = file.subArray(0, kRdh1TlvHeaderLength + content.size());
    parts.fileVersions = exactlyOne(content, kRdh1FileVersionTag, "tlvF2");
    parts.userKeyRings = findRdh1TlvElements(content, kRdh1UserKeyRingTag);
    parts.bankConnections = findRdh1TlvElements(content, kRdh1BankConnectionTag);
    parts.bankKeys = findRdh1TlvElements(content, kRdh1BankKeyTag);
    parts.timestamps = exactlyOne(content, kRdh1TimestampTag, "tlvF6");
    parts.macs = exactlyOne(content, kRdh1MacTag, "tlvF7");
    return parts;
}

bool Rdh1DiskFileLayout::macMatches(const ByteArray& envelope, const ByteArray& storedMac,
                                    const ByteArray& macKey)
{
    // The second test keeps the subtraction below from going under zero.
    if (storedMac.size() != Rdh1DiskFileMac::kLength || envelope.size() < storedMac.size()) {
        return false;
    }
    const ByteArray covered = envelope.subArray(0, envelope.size() - storedMac.size());
    const ByteArray mac = Des::computeRetailMac(macKey, covered);
    return CRYPTO_memcmp(mac.get(), storedMac.get(), mac.size()) == 0;
}

ByteArray Rdh1DiskFileLayout::write(const std::vector<ByteArray>& userKeyRingValues,
                                    const std::vector<ByteArray>& bankConnectionValues,
                                    const std::vector<ByteArray>& bankKeyValues,
                                    const ByteArray& timestampValue, const ByteArray& macKey)
{
    const ByteArray versionValue = Rdh1DiskFileFileVersion().encode();
    // Stands in for the MAC so that the F1 length, which is itself under the MAC, is final before
    // the MAC is computed.
    const ByteArray macPlaceholder(Rdh1DiskFileMac::kLength, 0);
    // Every length is checked before a byte is put together, so an oversized
    // record never leaves a wrapped length behind.
    uint64_t contentLength =
        elementLength(versionValue) + elementLength(timestampValue) + elementLength(macPlaceholder);
    checkValueLength(timestampValue.size());
    for (const std::vector<ByteArray>* values :
         {&userKeyRingValues, &bankConnectionValues, &bankKeyValues}) {
        for (const ByteArray& value : *values) {
            checkValueLength(value.size());
            contentLength += elementLength(value);
        }
    }
    // Records that fit one by one can be too long together: two of 40000 bytes pass the loop and
    // are stopped here.
    checkValueLength(contentLength);

    ByteBuffer file(static_cast<uint32_t>(kRdh1TlvHeaderLength + contentLength), false);
    const unsigned char header[kRdh1TlvHeaderLength] = {
        kRdh1FileTag, static_cast<unsigned char>(contentLength >> 8),
        static_cast<unsigned char>(contentLength)};
    file.append(header, kRdh1TlvHeaderLength);
    appendElement(file, kRdh1FileVersionTag, versionValue);
    for (const ByteArray& value : userKeyRingValues) {
        appendElement(file, kRdh1UserKeyRingTag, value);
    }
    for (const ByteArray& value : bankConnectionValues) {
        appendElement(file, kRdh1BankConnectionTag, value);
    }
    for (const ByteArray& value : bankKeyValues) {
        appendElement(file, kRdh1BankKeyTag, value);
    }
    appendElement(file, kRdh1TimestampTag, timestampValue);
    appendElement(file, kRdh1MacTag, macPlaceholder);
    ByteArray bytes = file.toByteArray();
    // The covered part ends behind the F7 header, so the tag and length of F7 are under the MAC
    // and only its 8 value bytes are replaced. macMatches cuts off the same 8 bytes.
    const uint32_t covered = bytes.size() - Rdh1DiskFileMac::kLength;
    bytes.replace(covered, Des::computeRetailMac(macKey, bytes.subArray(0, covered)));
    return bytes;
}

} // namespace SecurityApi
