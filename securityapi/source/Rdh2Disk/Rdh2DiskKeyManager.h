#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskKeyManager.h"

namespace SecurityApi {

// The key identifiers of an RDH-2 key file.
class Rdh2DiskKeyManager : public RdhDiskKeyManager<Rdh2Disk> {
public:
    explicit Rdh2DiskKeyManager(Rdh2Disk* medium);
    ~Rdh2DiskKeyManager() override;
};

} // namespace SecurityApi
