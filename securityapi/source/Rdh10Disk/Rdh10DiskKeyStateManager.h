#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskKeyStateManager.h"

namespace SecurityApi {

// The key flags of an RDH-10 key file's bank accesses, the RAH flag included.
class Rdh10DiskKeyStateManager : public RdhDiskKeyStateManager<Rdh10Disk> {
public:
    explicit Rdh10DiskKeyStateManager(Rdh10Disk* medium);
    ~Rdh10DiskKeyStateManager() override;
};

} // namespace SecurityApi
