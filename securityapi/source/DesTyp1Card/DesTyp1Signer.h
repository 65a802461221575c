#pragma once

#include "Common/Media/Signer.h"

namespace SecurityApi {

class DesTyp1Card;

// Signatures of a DES type-1 card: the card computes an 8-byte MAC over a
// RIPEMD-160 hash value, of which it takes the right part (bytes 8 on) as a
// record of its hash input file and the left part (bytes 0 to 7) in a
// secure-messaging READ RECORD. Every signature handed out raises the
// card's signature counter by one; a counter that cannot be raised (the
// card refuses, or it stands at 65535) keeps the signature back.
//
// The card knows one procedure: the forms with kinds accept the kinds of
// the security method DES1 (no padding, RIPEMD-160) and refuse any other
// with NotSupportedException 207.
class DesTyp1Signer : public Signer {
public:
    static constexpr int32_t kNoPadding = -1;
    static constexpr int32_t kRipemd160 = 2;

    // The medium is not owned; the medium factory owns both.
    explicit DesTyp1Signer(DesTyp1Card* card) : card_(card) {}
    ~DesTyp1Signer() override;

    ByteArray signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                       int32_t hash) override;
    ByteArray signDataDefault(const KeyIdentifier& key, const ByteArray& data) override;
    ByteArray signHashValue(const KeyIdentifier& key, const ByteArray& hashValue, int32_t padding,
                            int32_t hash) override;
    ByteArray signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue) override;

    // The same signatures without touching the counter (the verifier's
    // recomputation).
    ByteArray signDataWithoutSettingSignatureCounter(const KeyIdentifier& key,
                                                     const ByteArray& data);
    ByteArray signHashValueWithoutSettingSignatureCounter(const KeyIdentifier& key,
                                                          const ByteArray& hashValue);

    // Whether the kinds are those of DES1.
    static bool isOwnProcedure(int32_t padding, int32_t hash) noexcept
    {
        return padding == kNoPadding && hash == kRipemd160;
    }

private:
    void incrementSignatureCounter(const KeyIdentifier& key);

    DesTyp1Card* card_;
};

} // namespace SecurityApi
