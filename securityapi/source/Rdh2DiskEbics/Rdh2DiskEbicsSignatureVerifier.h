#pragma once

#include "Rdh2Disk/Rdh2DiskSignatureVerifier.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"

namespace SecurityApi {

// Checks the EBICS bank signatures of an RDH-2 key file: PKCS#1 v1.5 with
// SHA-1 by default, any procedure SoftVerifier knows when the codes are
// given. The unchecked forms are the RDH-2 ones, with this verifier's
// procedure.
class Rdh2DiskEbicsSignatureVerifier : public Rdh2DiskSignatureVerifier {
public:
    explicit Rdh2DiskEbicsSignatureVerifier(Rdh2DiskEbics* medium);
    ~Rdh2DiskEbicsSignatureVerifier() override;

    // Always checks the bank keys first (KeyNotValidatedException 12); the
    // codes go to SoftVerifier unchecked.
    bool verifyData(const KeyIdentifier& key, const ByteArray& data, const ByteArray& signature,
                    int32_t padding, int32_t hash) override;
    bool verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                           const ByteArray& signature) override;
    bool verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                       const ByteArray& signature) override;
};

} // namespace SecurityApi
