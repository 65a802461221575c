/*
 * Declares the signature counter interface for PKCS#12 media without any stored state. A value
 * passed to setSignatureCounter is not returned later, so callers cannot use the counter to tell
 * signatures apart.
 */
#pragma once

#include "Common/Media/SignatureCountManager.h"

namespace SecurityApi {

class Pkcs12File;

// A PKCS#12 key file has no signature counter: always 1.
class Pkcs12FileSignatureCountManager : public SignatureCountManager {
public:
    explicit Pkcs12FileSignatureCountManager(Pkcs12File* medium);
    Pkcs12FileSignatureCountManager(const Pkcs12FileSignatureCountManager&) = delete;
    Pkcs12FileSignatureCountManager& operator=(const Pkcs12FileSignatureCountManager&) = delete;
    ~Pkcs12FileSignatureCountManager() override;

    int32_t getSignatureCounter(const KeyIdentifier& key) override;
    void setSignatureCounter(const KeyIdentifier& key, int32_t value) override;
};

} // namespace SecurityApi
