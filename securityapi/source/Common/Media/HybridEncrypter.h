#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/KeyIdentifier.h"

#include <cstdint>

namespace SecurityApi {

// The medium's part of the hybrid encryption of the banking protocols: it
// makes message keys and encrypts them for the bank. Message keys are
// returned in sensitive arrays.
class HybridEncrypter {
public:
    // The message key encrypted with the bank's encryption key (type 2).
    virtual ByteArray encryptMessageKey(const KeyIdentifier& key, const ByteArray& messageKey) = 0;
    virtual ~HybridEncrypter();
    // A new message key of a kind. Here only kind 1, the medium's standard
    // key (makeMessageKey); ParameterException 207 for any other kind.
    virtual ByteArray generateMessageKey(int32_t kind);
    // A new random message key made the medium's way.
    virtual ByteArray makeMessageKey() = 0;
};

} // namespace SecurityApi
