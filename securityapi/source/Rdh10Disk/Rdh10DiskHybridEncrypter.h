#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskHybridEncrypter.h"

namespace SecurityApi {

// The message keys of an RDH-10 key file: 16 random bytes of kind 1, 32 of
// kind 0.
class Rdh10DiskHybridEncrypter : public RdhDiskHybridEncrypter<Rdh10Disk> {
public:
    explicit Rdh10DiskHybridEncrypter(Rdh10Disk* medium);
    ~Rdh10DiskHybridEncrypter() override;

    // 16 bytes for kind 1, 32 for kind 0; ParameterException 207 for any
    // other kind.
    ByteArray generateMessageKey(int32_t kind) override;
    // A key of kind 1.
    ByteArray makeMessageKey() override;
};

} // namespace SecurityApi
