#pragma once

#include "Common/Media/SignatureVerifier.h"

namespace SecurityApi {

class DesTyp1Card;

// Bank signatures of a DES type-1 card: the card computes the MAC of the
// data again (the signature counter stays) and the signature is valid when
// it is that MAC. The card keeps no key state, so checked and unchecked
// forms are the same; the forms with kinds take those of DES1 only
// (NotSupportedException 207), and a given key is never used (207).
class DesTyp1SignatureVerifier : public SignatureVerifier {
public:
    // The medium is not owned; the medium factory owns both.
    explicit DesTyp1SignatureVerifier(DesTyp1Card* card) : card_(card) {}
    ~DesTyp1SignatureVerifier() override;

    bool verifyData(const KeyIdentifier& key, const ByteArray& data, const ByteArray& signature,
                    int32_t padding, int32_t hash) override;
    bool verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                           const ByteArray& signature) override;
    bool verifyDataUnchecked(const KeyIdentifier& key, const ByteArray& data,
                             const ByteArray& signature, int32_t padding, int32_t hash) override;
    bool verifyDataUncheckedDefault(const KeyIdentifier& key, const ByteArray& data,
                                    const ByteArray& signature) override;
    bool verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                       const ByteArray& signature) override;

private:
    DesTyp1Card* card_;
};

} // namespace SecurityApi
