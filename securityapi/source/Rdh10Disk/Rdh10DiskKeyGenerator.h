#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskKeyGenerator.h"

namespace SecurityApi {

// New user keys of an RDH-10 key file, into the key buffers.
class Rdh10DiskKeyGenerator : public RdhDiskKeyGenerator<Rdh10Disk> {
public:
    explicit Rdh10DiskKeyGenerator(Rdh10Disk* medium);
    ~Rdh10DiskKeyGenerator() override;
};

} // namespace SecurityApi
