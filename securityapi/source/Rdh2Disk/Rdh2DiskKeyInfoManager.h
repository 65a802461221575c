#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskKeyInfoManager.h"

namespace SecurityApi {

// Version and number of the keys on an RDH-2 key file.
class Rdh2DiskKeyInfoManager : public RdhDiskKeyInfoManager<Rdh2Disk> {
public:
    explicit Rdh2DiskKeyInfoManager(Rdh2Disk* medium);
    ~Rdh2DiskKeyInfoManager() override;
};

} // namespace SecurityApi
