#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskHybridDecrypter.h"

namespace SecurityApi {

// Decrypts the 16-byte message keys of an RDH-2 key file (and of the EBICS
// medium on one); the kind plays no part.
class Rdh2DiskHybridDecrypter : public RdhDiskHybridDecrypter<Rdh2Disk> {
public:
    explicit Rdh2DiskHybridDecrypter(Rdh2Disk* medium);
    ~Rdh2DiskHybridDecrypter() override;

protected:
    uint32_t messageKeyLength(int32_t kind) const override;
};

} // namespace SecurityApi
