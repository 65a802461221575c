#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"

#include <cstdint>

namespace SecurityApi {

// Signs with a user key of the medium: the signing key (type 0) or, where
// the medium has one, the digital-signature key (type 6); other key types
// are refused with ParameterException 287. Each operation returns the
// signature.
//
// Procedure codes: padding 0 RSASSA-PSS, 1 PKCS#1 v1.5 block type 1, 2
// ISO/IEC 9796-2, 3 ISO/IEC 9796-1; hash 0 SHA-1, 1 SHA-256, 2 RIPEMD-160.
// A medium accepts the pairs it supports and refuses others with
// NotSupportedException 207 or 493.
class Signer {
public:
    virtual ByteArray signData(const KeyIdentifier& key, const ByteArray& data, int32_t padding,
                               int32_t hash) = 0;
    // Signs with the medium's own procedure: the hash value of hashData,
    // signed by signHashValueDefault.
    virtual ByteArray signDataDefault(const KeyIdentifier& key, const ByteArray& data);
    virtual ByteArray signHashValue(const KeyIdentifier& key, const ByteArray& hashValue,
                                    int32_t padding, int32_t hash) = 0;
    virtual ByteArray signHashValueDefault(const KeyIdentifier& key,
                                           const ByteArray& hashValue) = 0;
    // The hash value the medium signs; RIPEMD-160 of the data here.
    virtual ByteArray hashData(const KeyIdentifier& key, const ByteArray& data);
    virtual ~Signer();
};

} // namespace SecurityApi
