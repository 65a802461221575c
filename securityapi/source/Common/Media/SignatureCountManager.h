#pragma once

#include "Common/Values/KeyIdentifier.h"

#include <cstdint>

namespace SecurityApi {

// The signature counter of a signing key. Wrong key types are refused with
// ParameterException 287; media that cannot set the counter refuse with
// NotSupportedException.
class SignatureCountManager {
public:
    virtual int32_t getSignatureCounter(const KeyIdentifier& key) = 0;
    virtual void setSignatureCounter(const KeyIdentifier& key, int32_t value) = 0;
    virtual ~SignatureCountManager();
};

} // namespace SecurityApi
