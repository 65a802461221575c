#pragma once

#include "RdhDisk/RdhDiskFileMac.h"

namespace SecurityApi {

// The MAC record of an RDH-10 key file (32 bytes).
class Rdh10DiskFileMac : public RdhDiskFileMac {
public:
    Rdh10DiskFileMac();
    ~Rdh10DiskFileMac() override;
};

} // namespace SecurityApi
