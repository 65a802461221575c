#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskSignatureCountManager.h"

namespace SecurityApi {

// The signature counter of an RDH-2 key file's bank accesses.
class Rdh2DiskSignatureCountManager : public RdhDiskSignatureCountManager<Rdh2Disk> {
public:
    explicit Rdh2DiskSignatureCountManager(Rdh2Disk* medium);
    ~Rdh2DiskSignatureCountManager() override;
};

} // namespace SecurityApi
