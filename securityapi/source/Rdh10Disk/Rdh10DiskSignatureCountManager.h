#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskSignatureCountManager.h"

namespace SecurityApi {

// The signature counter of an RDH-10 key file's bank accesses.
class Rdh10DiskSignatureCountManager : public RdhDiskSignatureCountManager<Rdh10Disk> {
public:
    explicit Rdh10DiskSignatureCountManager(Rdh10Disk* medium);
    ~Rdh10DiskSignatureCountManager() override;
};

} // namespace SecurityApi
