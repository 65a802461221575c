#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskKeyGenerator.h"

namespace SecurityApi {

// New user keys of an RDH-2 key file, into the key buffers.
class Rdh2DiskKeyGenerator : public RdhDiskKeyGenerator<Rdh2Disk> {
public:
    explicit Rdh2DiskKeyGenerator(Rdh2Disk* medium);
    ~Rdh2DiskKeyGenerator() override;
};

} // namespace SecurityApi
