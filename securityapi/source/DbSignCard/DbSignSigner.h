#pragma once

#include "Common/Media/Signer.h"

namespace SecurityApi {

class DbSignCard;

// Signatures of the DbSign card: the signer builds the block (EMSA-PSS with
// SHA-256 and a 32-byte salt whatever the hash kind, PKCS #1 block type 1
// over a SHA-1 or SHA-256 DigestInfo, ISO/IEC 9796-2 or ISO/IEC 9796-1) for
// the card's key and lets the card apply its private key. Only the signing
// key (type 0) signs; the short forms are EMSA-PSS over SHA-256.
//
// The signer reads the card's key but never generates one: a card without a
// key fails in the padding.
class DbSignSigner : public Signer {
public:
    // The medium is not owned; the medium factory owns both.
    explicit DbSignSigner(DbSignCard* card) : card_(card) {}
    ~DbSignSigner() override;

    ByteArray signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                       int32_t hash) override;
    ByteArray signDataDefault(const KeyIdentifier& key, const ByteArray& data) override;
    ByteArray signHashValue(const KeyIdentifier& key, const ByteArray& hashValue, int32_t padding,
                            int32_t hash) override;
    ByteArray signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue) override;
    // SHA-256 of the data.
    ByteArray hashData(const KeyIdentifier& key, const ByteArray& data) override;

private:
    DbSignCard* card_;
};

} // namespace SecurityApi
