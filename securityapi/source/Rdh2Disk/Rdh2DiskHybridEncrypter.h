#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskHybridEncrypter.h"

namespace SecurityApi {

// The message keys of an RDH-2 key file (and of the EBICS medium on one):
// 16 random bytes, of kind 1 only.
class Rdh2DiskHybridEncrypter : public RdhDiskHybridEncrypter<Rdh2Disk> {
public:
    explicit Rdh2DiskHybridEncrypter(Rdh2Disk* medium);
    ~Rdh2DiskHybridEncrypter() override;

    // 16 random bytes.
    ByteArray makeMessageKey() override;
};

} // namespace SecurityApi
