#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskHybridDecrypter.h"

namespace SecurityApi {

// Decrypts the message keys of an RDH-10 key file: 32 bytes of kind 0, 16
// of any other kind.
class Rdh10DiskHybridDecrypter : public RdhDiskHybridDecrypter<Rdh10Disk> {
public:
    explicit Rdh10DiskHybridDecrypter(Rdh10Disk* medium);
    ~Rdh10DiskHybridDecrypter() override;

protected:
    uint32_t messageKeyLength(int32_t kind) const override;
};

} // namespace SecurityApi
