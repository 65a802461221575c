#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskKeyStateManager.h"

namespace SecurityApi {

// The key flags of an RDH-2 key file's bank accesses; the file keeps no RAH flag.
class Rdh2DiskKeyStateManager : public RdhDiskKeyStateManager<Rdh2Disk> {
public:
    explicit Rdh2DiskKeyStateManager(Rdh2Disk* medium);
    ~Rdh2DiskKeyStateManager() override;
};

} // namespace SecurityApi
