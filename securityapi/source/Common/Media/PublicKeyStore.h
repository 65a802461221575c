#pragma once

#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Common/Values/RsaPublicKey.h"

namespace SecurityApi {

// The public keys of the banks that a medium keeps with its bank entries.
// Only the bank's signature key (type 1) and encryption key (type 2) live
// here.
class PublicKeyStore {
public:
    virtual PublicKeyRSA getKey(const KeyIdentifier& key) = 0;
    // getKey as the RSA operations take it.
    virtual RsaPublicKey getRsaPublicKey(const KeyIdentifier& key);
    // Stores a bank's public key; other key types are refused with
    // ParameterException 14 (requireBankKey).
    virtual void setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey) = 0;
    virtual ~PublicKeyStore();

    // ParameterException 14 unless the identifier names a bank key.
    static void requireBankKey(const KeyIdentifier& key);
};

} // namespace SecurityApi
