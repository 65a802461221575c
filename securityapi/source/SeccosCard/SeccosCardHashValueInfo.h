#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// The hash value of a bank's keys as a notepad record stores it (the C4
// value): key number and key version as three ASCII digits each, the code
// of the kind of hashing (02 RIPEMD-160, 03 SHA-256) and the hash value. A
// hash stored for block version "002" is 32 bytes long; a RIPEMD-160 hash
// is left-padded with zero bytes to that length.
class SeccosCardHashValueInfo {
public:
    SeccosCardHashValueInfo() = default;
    // From the stored form; ParameterException 230 when it is too short,
    // 295 for an unknown kind of hashing.
    SeccosCardHashValueInfo(const ByteArray& blockVersion, const ByteArray& stored);
    // From the values of a HashValueInfo: kind 1 RIPEMD-160, kind 2 SHA-256.
    SeccosCardHashValueInfo(const ByteArray& blockVersion, const ByteArray& keyNumber,
                            const ByteArray& keyVersion, const ByteArray& hashValue,
                            int32_t kindOfHashing);
    SeccosCardHashValueInfo(const SeccosCardHashValueInfo&) = default;
    SeccosCardHashValueInfo& operator=(const SeccosCardHashValueInfo&) = default;
    virtual ~SeccosCardHashValueInfo();

    // The digits without leading zeros ("0" for "000").
    virtual ByteArray getKeyNumber() const;
    virtual ByteArray getKeyVersion() const;
    // The hash as it was computed: a padded RIPEMD-160 hash without its
    // padding.
    virtual ByteArray getHashvalue() const;
    virtual int32_t getKindOfHashing() const;
    // The stored form; empty when nothing is present.
    virtual ByteArray toBytes() const;
    virtual bool isPresent() const { return present_; }

    const ByteArray& getBlockVersion() const noexcept { return blockVersion_; }

private:
    ByteArray keyNumber_;
    ByteArray keyVersion_;
    unsigned char code_ = 0;
    ByteArray hashValue_;
    ByteArray blockVersion_;
    bool present_ = false;
};

} // namespace SecurityApi
