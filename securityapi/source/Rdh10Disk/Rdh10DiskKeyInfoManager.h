#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskKeyInfoManager.h"

namespace SecurityApi {

// Version and number of the keys on an RDH-10 key file.
class Rdh10DiskKeyInfoManager : public RdhDiskKeyInfoManager<Rdh10Disk> {
public:
    explicit Rdh10DiskKeyInfoManager(Rdh10Disk* medium);
    ~Rdh10DiskKeyInfoManager() override;
};

} // namespace SecurityApi
