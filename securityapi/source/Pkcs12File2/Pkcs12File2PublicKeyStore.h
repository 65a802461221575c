#pragma once

#include "Pkcs12File/Pkcs12FilePublicKeyStore.h"

namespace SecurityApi {

class Pkcs12File2;

// The user keys by store, with their stored number and version and the
// store's name.
class Pkcs12File2PublicKeyStore : public Pkcs12FilePublicKeyStore {
public:
    explicit Pkcs12File2PublicKeyStore(Pkcs12File2* medium);
    ~Pkcs12File2PublicKeyStore() override;

    // ParameterException 287 outside the key types 0, 4, 6 and 7. An empty
    // store gives empty modulus and exponent.
    PublicKeyRSA getUserKey(const KeyIdentifier& key) override;

private:
    Pkcs12File2* medium_;
};

} // namespace SecurityApi
