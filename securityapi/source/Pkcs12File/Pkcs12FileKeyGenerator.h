#pragma once

#include "Common/Media/KeyGenerator.h"

#include <cstdint>

namespace SecurityApi {

class Pkcs12File;

// New user keys of a PKCS#12 key file come only with a new medium.
class Pkcs12FileKeyGenerator : public KeyGenerator {
public:
    // The key lengths are handed in by the factory and not read.
    Pkcs12FileKeyGenerator(Pkcs12File* medium, uint16_t signKeyLength, uint16_t digSignKeyLength);
    Pkcs12FileKeyGenerator(const Pkcs12FileKeyGenerator&) = delete;
    Pkcs12FileKeyGenerator& operator=(const Pkcs12FileKeyGenerator&) = delete;
    ~Pkcs12FileKeyGenerator() override;

    // ActionNotAllowedException, always.
    void generateKeys(const KeyIdentifier& key) override;

protected:
    Pkcs12File* medium() const noexcept { return medium_; }

private:
    Pkcs12File* medium_;
};

} // namespace SecurityApi
