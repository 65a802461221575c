#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskPublicKeyStore.h"

namespace SecurityApi {

// The public keys of an RDH-10 key file; bank keys of 1536 to 4096 bits.
class Rdh10DiskPublicKeyStore : public RdhDiskPublicKeyStore<Rdh10Disk> {
public:
    explicit Rdh10DiskPublicKeyStore(Rdh10Disk* medium);
    ~Rdh10DiskPublicKeyStore() override;
};

} // namespace SecurityApi
