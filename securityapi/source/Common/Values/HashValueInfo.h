#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace SecurityApi {

// The hash information of a bank's keys as a medium keeps it with a bank
// entry. Key number and version are held as their decimal texts. A value
// made with kind 0 or an empty hash is "not present": it holds nothing and
// every getter refuses with HashValueNotFoundException.
class HashValueInfo {
public:
    HashValueInfo(const ByteArray& hashValue, const ByteArray& keyNumber,
                  const ByteArray& keyVersion, int32_t kindOfHashing);
    HashValueInfo(const ByteArray& hashValue, int32_t keyNumber, int32_t keyVersion,
                  int32_t kindOfHashing);
    HashValueInfo(const HashValueInfo&) = default;
    HashValueInfo& operator=(const HashValueInfo&) = default;
    virtual ~HashValueInfo();

    virtual ByteArray getKeyNumber() const;
    virtual ByteArray getKeyVersion() const;
    virtual ByteArray getHashvalue() const;
    virtual int32_t getKindOfHashing() const;

private:
    ByteArray keyNumber_;
    ByteArray keyVersion_;
    ByteArray hashValue_;
    int32_t kindOfHashing_ = 0;
    bool present_ = false;
};

} // namespace SecurityApi
