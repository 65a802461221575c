#pragma once

#include "Pkcs12File/Pkcs12FileKeyGenerator.h"

#include <cstdint>

namespace SecurityApi {

class Pkcs12File2;

// A new key pair into the store of the key type, number and version derived
// from its partner store, then saved.
class Pkcs12File2KeyGenerator : public Pkcs12FileKeyGenerator {
public:
    Pkcs12File2KeyGenerator(Pkcs12File2* medium, uint16_t signKeyLength, uint16_t digSignKeyLength);
    ~Pkcs12File2KeyGenerator() override;

    // ParameterException 287 outside the key types 0, 4, 6 and 7.
    void generateKeys(const KeyIdentifier& key) override;

private:
    Pkcs12File2* medium_;
};

} // namespace SecurityApi
