#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// One 121-byte record of the public-key file IPF: the key number, the
// algorithm byte (0x09 modulus least significant byte first, 0x01 most
// significant first), the key usage and a modulus of at most 96 bytes. The
// public exponent of every card key is 01 00 01.
class BdbCardDF_BANKING_IPFRecord {
public:
    static constexpr uint32_t kLength = 121;
    static constexpr uint32_t kMaxModulus = 96;
    static constexpr unsigned char kLeastSignificantFirst = 0x09;
    static constexpr unsigned char kMostSignificantFirst = 0x01;

    // From the record's bytes (key number at 19, algorithm 6, usage 7,
    // length 14, modulus from 20).
    explicit BdbCardDF_BANKING_IPFRecord(const ByteArray& record);
    BdbCardDF_BANKING_IPFRecord(unsigned char keyNumber, unsigned char algorithm,
                                unsigned char usage, const ByteArray& modulus);

    // ParameterException 312 for a modulus over 96 bytes.
    ByteArray toByteArray() const;
    static ByteArray getExponent();
    // Turns a least-significant-first modulus around; ParameterException 2
    // for an algorithm byte other than 0x09 and 0x01.
    void normaliseAlgorithm();

    unsigned char getKeyNumber() const noexcept { return keyNumber_; }
    unsigned char getAlgorithm() const noexcept { return algorithm_; }
    unsigned char getUsage() const noexcept { return usage_; }
    ByteArray getModulus() const { return modulus_; }

private:
    unsigned char keyNumber_;
    unsigned char algorithm_;
    unsigned char usage_;
    ByteArray modulus_;
};

} // namespace SecurityApi
