#pragma once

#include "RdhDisk/RdhDiskFileMac.h"

namespace SecurityApi {

// The MAC record of an RDH-2 key file (20 bytes).
class Rdh2DiskFileMac : public RdhDiskFileMac {
public:
    Rdh2DiskFileMac();
    ~Rdh2DiskFileMac() override;
};

} // namespace SecurityApi
