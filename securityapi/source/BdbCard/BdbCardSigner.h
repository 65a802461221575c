#pragma once

#include "Common/Media/Signer.h"

namespace SecurityApi {

class BdbCard;

// Signatures of the BDB card: the chip signs the ISO/IEC 9796-1 block of a
// RIPEMD-160 hash with the user's signing key; the host hands on the
// smaller of s and n - s (Annex A), left-padded to the modulus length. A
// generated key (key-log status 07) is marked active (10) only while the
// card signs: however the signature ends, the 07 is written back.
class BdbCardSigner : public Signer {
public:
    static constexpr int32_t kIso9796p1 = 3;
    static constexpr int32_t kRipemd160 = 2;

    // The medium is not owned; the medium factory owns both.
    explicit BdbCardSigner(BdbCard* card) : card_(card) {}
    ~BdbCardSigner() override;

    // NotSupportedException 207 for kinds other than ISO 9796-1 and
    // RIPEMD-160.
    ByteArray signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                       int32_t hash) override;
    ByteArray signHashValue(const KeyIdentifier& key, const ByteArray& hashValue, int32_t padding,
                            int32_t hash) override;
    // ParameterException 287 for a key other than a card holder key, 243
    // for another key type; ActionNotAllowedException 42 for the buffer key
    // while its buffer is unlocked; KeyNotValidatedException 481 for a key
    // not validated.
    ByteArray signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue) override;

    static bool isOwnProcedure(int32_t padding, int32_t hash) noexcept
    {
        return padding == kIso9796p1 && hash == kRipemd160;
    }

private:
    ByteArray signChecked(const KeyIdentifier& key, const ByteArray& hashValue);

    BdbCard* card_;
};

} // namespace SecurityApi
