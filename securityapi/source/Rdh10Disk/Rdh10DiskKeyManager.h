#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskKeyManager.h"

namespace SecurityApi {

// The key identifiers of an RDH-10 key file.
class Rdh10DiskKeyManager : public RdhDiskKeyManager<Rdh10Disk> {
public:
    explicit Rdh10DiskKeyManager(Rdh10Disk* medium);
    ~Rdh10DiskKeyManager() override;
};

} // namespace SecurityApi
