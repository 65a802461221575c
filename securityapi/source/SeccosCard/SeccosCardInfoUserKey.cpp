/*
 * Translates between a string of ASCII digits and three key entries, each a number and a version.
 * Reading accepts two lengths and fills the entry that the short one lacks; writing produces the
 * entries in the same order, so a short form that was read comes out again in the full layout.
 * getKeyInfo() maps the key types to positions in the array.
 */
#include "SeccosCard/SeccosCardInfoUserKey.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <string>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosCardInfoUserKey"};
constexpr uint32_t kDigits = 3;
constexpr uint32_t kShortForm = 12;
constexpr uint32_t kFullForm = 18;

// The decimal value of three ASCII digits; what does not start with a digit
// reads as 0.
int32_t numberAt(const ByteArray& stored, uint32_t offset)
{
    // Stops at the first character that is not a digit and keeps what it has: "012" gives 12,
    // "12A" gives 12 and "A12" gives 0.
    int32_t value = 0;
    for (uint32_t i = 0; i < kDigits; ++i) {
        const unsigned char c = stored.at(offset + i);
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

KeyInfo keyAt(const ByteArray& stored, uint32_t offset)
{
    // The stored order is number, then version, but KeyInfo takes the version first, hence the
    // higher offset in the first argument.
    return KeyInfo(numberAt(stored, offset + kDigits), numberAt(stored, offset));
}

// A key never set (-1) is written as 000.
void appendDigits(ByteArray& out, int32_t value)
{
    // Without the replacement, -1 would be written with its minus sign, which numberAt() cannot
    // read back. A value of 7 is written as 007.
    ByteArray digits(std::to_string(value < 0 ? 0 : value));
    digits.padLeft(kDigits, '0');
    out.append(digits);
}

} // namespace

SeccosCardInfoUserKey::SeccosCardInfoUserKey(const ByteArray& stored)
{
    // Each key takes 6 bytes, so the entries start at offsets 0, 6 and 12; the third exists only
    // in the full form.
    if (stored.size() != kShortForm && stored.size() != kFullForm) {
        raise<ParameterException>(kSource, MessageId::LengthInfoUserKeyInvalid);
    }
    keys_[0] = keyAt(stored, 0);
    keys_[1] = keyAt(stored, 2 * kDigits);
    keys_[2] = stored.size() == kFullForm ? keyAt(stored, 4 * kDigits) : keys_[0];
}

SeccosCardInfoUserKey::SeccosCardInfoUserKey(const KeyInfo& type0, const KeyInfo& type3,
                                             const KeyInfo& type6)
    : keys_{type0, type3, type6}
{
}

SeccosCardInfoUserKey::~SeccosCardInfoUserKey() = default;

KeyInfo SeccosCardInfoUserKey::getKeyInfo(int32_t keyType) const
{
    switch (keyType) {
    case 0:
        return keys_[0];
    case 3:
        return keys_[1];
    case 6:
        return keys_[2];
    default:
        // Raising ends this path, so no value has to be returned for an unknown key type.
        raise<ParameterException>(kSource, MessageId::GetKeyInfoCalledInvalidKeyType);
    }
}

ByteArray SeccosCardInfoUserKey::toBytes() const
{
    ByteArray out;
    for (const KeyInfo& key : keys_) {
        appendDigits(out, key.getKeyNumber());
        appendDigits(out, key.getKeyVersion());
    }
    return out;
}

} // namespace SecurityApi
