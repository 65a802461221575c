#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/RsaPublicKey.h"

#include <cstdint>

namespace SecurityApi {

// Checks the signatures of a bank with the bank's signature key (type 1) on
// the medium. Each operation answers whether the signature is valid; the
// procedure codes are those of Signer.
//
// The checked forms first require the medium to hold the bank key and its
// key state to say that the bank's keys are validated. The unchecked forms
// skip that: a bank key is verified with them before it is validated.
class SignatureVerifier {
public:
    virtual bool verifyData(const KeyIdentifier& key, const ByteArray& data,
                            const ByteArray& signature, int32_t padding, int32_t hash) = 0;
    // With the medium's own procedure.
    virtual bool verifyDataDefault(const KeyIdentifier& key, const ByteArray& data,
                                   const ByteArray& signature) = 0;
    virtual bool verifyDataUnchecked(const KeyIdentifier& key, const ByteArray& data,
                                     const ByteArray& signature, int32_t padding, int32_t hash) = 0;
    virtual bool verifyDataUncheckedDefault(const KeyIdentifier& key, const ByteArray& data,
                                            const ByteArray& signature) = 0;
    // With a given key instead of a key of the medium, by the medium's own
    // procedure.
    virtual bool verifyWithKey(const RsaPublicKey& key, const ByteArray& data,
                               const ByteArray& signature) = 0;
    virtual ~SignatureVerifier();
};

} // namespace SecurityApi
