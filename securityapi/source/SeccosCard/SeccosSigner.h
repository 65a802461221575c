#pragma once

#include "Common/Media/Signer.h"
#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"

#include <cstdint>
#include <map>

namespace SecurityApi {

class SeccosCard;
class SeccosPublicKeyStore;

// Signs with the card's authentication key (type 0, INTERNAL AUTHENTICATE)
// or its digital-signature key (type 6, PSO COMPUTE DIGITAL SIGNATURE with
// the signature PIN each time). Without named codes SECCOS 6 and 7 cards
// sign with PSS and SHA-256, older ones with PKCS#1 and SHA-1 (type 0) or
// ISO 9796-2 and RIPEMD-160 (type 6). Signatures are as long as the
// modulus of the card holder's public key.
class SeccosSigner : public Signer {
public:
    // Neither is owned; both outlive the signer.
    SeccosSigner(SeccosCard* card, SeccosPublicKeyStore* publicKeys);

    ByteArray signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                       int32_t hash) override;
    ByteArray signDataDefault(const KeyIdentifier& key, const ByteArray& data) override;
    ByteArray signHashValue(const KeyIdentifier& key, const ByteArray& hashValue, int32_t padding,
                            int32_t hash) override;
    ByteArray signHashValueDefault(const KeyIdentifier& key, const ByteArray& hashValue) override;
    ByteArray hashData(const KeyIdentifier& key, const ByteArray& data) override;
    ~SeccosSigner() override;

private:
    struct Method {
        int32_t padding;
        int32_t hash;
    };
    Method defaultMethod(int32_t keyType) const;
    // The modulus length of the card holder's key of the type, read from the
    // card once: reading the key file costs a command per block, and the
    // card's keys cannot change under this object (their generation is
    // refused, another card is told by its medium id).
    uint32_t modulusLength(const KeyIdentifier& key);

    SeccosCard* card_;
    SeccosPublicKeyStore* publicKeys_;
    std::map<int32_t, uint32_t> modulusLengths_;
};

} // namespace SecurityApi
