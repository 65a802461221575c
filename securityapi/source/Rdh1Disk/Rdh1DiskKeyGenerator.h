#pragma once

#include "Common/Media/KeyGenerator.h"
#include "Common/Values/KeyIdentifier.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskCompanion.h"

#include <cstdint>

namespace SecurityApi {

// Renews a user key of an RDH-1 file: a new ring, copied from the ring of
// the key identifier's bank access, with a new signing key (type 4) or
// cipher key (type 5) and its version one higher. Every bank access then
// sees the new key as buffered until it is activated for it. All checks run
// before a key is made, so a refused renewal changes nothing.
class Rdh1DiskKeyGenerator : public KeyGenerator, protected Rdh1DiskCompanion {
public:
    explicit Rdh1DiskKeyGenerator(Rdh1Disk* medium);
    ~Rdh1DiskKeyGenerator() override;

    // ParameterException 47 for key types other than 4 and 5;
    // KeyNotValidatedException 236 while a bank access has not activated the
    // initial user keys, 482 or 145 while one still has a new key of the
    // same kind buffered.
    void generateKeys(const KeyIdentifier& key) override;

private:
    void checkNoKeyPending(int32_t keyType) const;
};

} // namespace SecurityApi
