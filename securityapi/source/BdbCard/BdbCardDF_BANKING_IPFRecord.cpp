/*
 * Converts a public-key record between its 121 bytes and four values. Parsing picks the values
 * from fixed offsets and toByteArray appends them so that they land on the same offsets, so the
 * two must change together. The exponent is not parsed, because it is the same for every card key.
 */
#include "BdbCard/BdbCardDF_BANKING_IPFRecord.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardDF_BANKING_IPFRecord"};
constexpr uint32_t kOffsetAlgorithm = 6;
constexpr uint32_t kOffsetUsage = 7;
constexpr uint32_t kOffsetLength = 14;
constexpr uint32_t kOffsetKeyNumber = 19;
constexpr uint32_t kOffsetModulus = 20;

} // namespace

// The length byte sets how many bytes from offset 20 are modulus, so the exponent and the zero
// fill behind it stay out.
BdbCardDF_BANKING_IPFRecord::BdbCardDF_BANKING_IPFRecord(const ByteArray& record)
    : keyNumber_(record.at(kOffsetKeyNumber)), algorithm_(record.at(kOffsetAlgorithm)),
      usage_(record.at(kOffsetUsage)),
      modulus_(record.subArray(kOffsetModulus, record.at(kOffsetLength)))
{
}

BdbCardDF_BANKING_IPFRecord::BdbCardDF_BANKING_IPFRecord(unsigned char keyNumber,
                                                         unsigned char algorithm,
                                                         unsigned char usage,
                                                         const ByteArray& modulus)
    : keyNumber_(keyNumber), algorithm_(algorithm), usage_(usage), modulus_(modulus)
{
}

ByteArray BdbCardDF_BANKING_IPFRecord::toByteArray() const
{
    const uint32_t length = modulus_.size();
    // Above 96 the subtraction for offset 18 would go below zero and wrap in its byte.
    if (length > kMaxModulus) {
        raise<ParameterException>(kSource, MessageId::MoreThanBytesUsedModulus,
                                  std::to_string(kMaxModulus));
    }
    ByteArray record(keyNumber_);
    record.append(ByteArray::fromHex("006D9A0F80"));
    record.append(algorithm_);
    record.append(usage_);
    record.append(ByteArray::fromHex("806D080101"));
    record.append(0x10);
    record.append(static_cast<unsigned char>(length));
    record.append(ByteArray::fromHex("130300"));
    // Offsets 14 and 18 add up to 96: a 64-byte modulus gives 64 and 32, its exponent lies at 84
    // to 86, and 34 zero bytes fill the record up to 121.
    record.append(static_cast<unsigned char>(kMaxModulus - length));
    record.append(keyNumber_);
    record.append(modulus_);
    record.append(getExponent());
    record.padRight(kLength, 0x00);
    return record;
}

ByteArray BdbCardDF_BANKING_IPFRecord::getExponent()
{
    return ByteArray::fromHex("010001");
}

void BdbCardDF_BANKING_IPFRecord::normaliseAlgorithm()
{
    if (algorithm_ == kLeastSignificantFirst) {
        modulus_.reverse();
        // The byte changes together with the modulus, so a second call does not turn the bytes
        // back.
        algorithm_ = kMostSignificantFirst;
    } else if (algorithm_ != kMostSignificantFirst) {
        raise<ParameterException>(kSource, MessageId::AlgoByteInvalid);
    }
}

} // namespace SecurityApi
