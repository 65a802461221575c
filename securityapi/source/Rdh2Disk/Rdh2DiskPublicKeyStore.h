#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskPublicKeyStore.h"

namespace SecurityApi {

// The public keys of an RDH-2 key file; bank keys of 1024 to 2048 bits.
class Rdh2DiskPublicKeyStore : public RdhDiskPublicKeyStore<Rdh2Disk> {
public:
    explicit Rdh2DiskPublicKeyStore(Rdh2Disk* medium);
    ~Rdh2DiskPublicKeyStore() override;
};

} // namespace SecurityApi
