#pragma once

#include "Rdh1Disk/Rdh1Disk.h"
#include "RdhDisk/RdhDiskKeyManager.h"

namespace SecurityApi {

// The key identifiers of an RDH-1 file's bank accesses; no
// digital-signature keys (NotSupportedException 212 and 214 naming "RDH1").
class Rdh1DiskKeyManager : public RdhDiskKeyManager<Rdh1Disk> {
public:
    explicit Rdh1DiskKeyManager(Rdh1Disk* medium);
    ~Rdh1DiskKeyManager() override;
};

} // namespace SecurityApi
