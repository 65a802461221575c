#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyInfo.h"

#include <cstdint>

namespace SecurityApi {

// The numbers and versions of the user's keys as a notepad record stores
// them (the CA value): for key types 0, 3 and 6 in turn the number and then
// the version, three ASCII digits each. A 12-byte form without the key of
// type 6 is read as well; that key then takes the values of type 0.
class SeccosCardInfoUserKey {
public:
    SeccosCardInfoUserKey() = default;
    // ParameterException 233 for a length other than 12 or 18.
    explicit SeccosCardInfoUserKey(const ByteArray& stored);
    SeccosCardInfoUserKey(const KeyInfo& type0, const KeyInfo& type3, const KeyInfo& type6);
    SeccosCardInfoUserKey(const SeccosCardInfoUserKey&) = default;
    SeccosCardInfoUserKey& operator=(const SeccosCardInfoUserKey&) = default;
    virtual ~SeccosCardInfoUserKey();

    // Key type 0, 3 or 6; ParameterException 219 for any other.
    virtual KeyInfo getKeyInfo(int32_t keyType) const;
    // The 18-byte stored form.
    virtual ByteArray toBytes() const;

private:
    KeyInfo keys_[3];
};

} // namespace SecurityApi
