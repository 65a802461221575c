/*
 * Holds a bank key hash with its key number, version and kind, or nothing at all. The constructor
 * decides once which it is and records that in present_. Each getter checks this flag first and
 * raises with its own message id, so the failing call can be told apart.
 */
#include "Common/Values/HashValueInfo.h"

#include "Common/Exceptions/HashValueNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Text/StringFunctions.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Common/HashValueInfo"};

} // namespace

HashValueInfo::HashValueInfo(const ByteArray& hashValue, const ByteArray& keyNumber,
                             const ByteArray& keyVersion, int32_t kindOfHashing)
{
    // Both conditions must hold. Kind 2 with an empty hash stores nothing, and the kind stays 0 as
    // well.
    if (kindOfHashing != 0 && !hashValue.empty()) {
        keyNumber_ = keyNumber;
        keyVersion_ = keyVersion;
        hashValue_ = hashValue;
        kindOfHashing_ = kindOfHashing;
        present_ = true;
    }
}

// Number 12 is stored as its text, the two bytes '1' and '2', not as a binary integer.
HashValueInfo::HashValueInfo(const ByteArray& hashValue, int32_t keyNumber, int32_t keyVersion,
                             int32_t kindOfHashing)
    : HashValueInfo(hashValue, ByteArray(intToString(keyNumber)),
                    ByteArray(intToString(keyVersion)), kindOfHashing)
{
}

HashValueInfo::~HashValueInfo() = default;

ByteArray HashValueInfo::getKeyNumber() const
{
    if (!present_) {
        raise<HashValueNotFoundException>(kSource, MessageId::GetKeyNumberHashValueMissing);
    }
    return keyNumber_;
}

ByteArray HashValueInfo::getKeyVersion() const
{
    if (!present_) {
        raise<HashValueNotFoundException>(kSource, MessageId::GetKeyVersionHashValueMissing);
    }
    return keyVersion_;
}

ByteArray HashValueInfo::getHashvalue() const
{
    if (!present_) {
        raise<HashValueNotFoundException>(kSource, MessageId::GetHashvalueHashValueMissing);
    }
    return hashValue_;
}

int32_t HashValueInfo::getKindOfHashing() const
{
    if (!present_) {
        raise<HashValueNotFoundException>(kSource, MessageId::GetKindOfHashingHashValueMissing);
    }
    return kindOfHashing_;
}

} // namespace SecurityApi
