#pragma once

#include "Rdh2Disk/Rdh2DiskKeyGenerator.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"

#include <cstdint>

namespace SecurityApi {

// New user keys of an EBICS RDH-2 key file: a new authentication-and-
// encryption key (types 4 and 5) and a new electronic-signature key (7),
// each of the length in bytes its creator gives. The keys in use need not
// be active; a new key of the same kind must not be waiting yet.
class Rdh2DiskEbicsKeyGenerator : public Rdh2DiskKeyGenerator {
public:
    Rdh2DiskEbicsKeyGenerator(Rdh2DiskEbics* medium, uint16_t authenticationKeyLength,
                              uint16_t signatureKeyLength);
    ~Rdh2DiskEbicsKeyGenerator() override;

    void generateKeys(const KeyIdentifier& key) override;

private:
    uint16_t authenticationKeyLength_;
    uint16_t signatureKeyLength_;
};

} // namespace SecurityApi
