#pragma once

#include "Rdh2Disk/Rdh2Disk.h"
#include "RdhDisk/RdhDiskBankManager.h"

namespace SecurityApi {

// The bank accesses of an RDH-2 key file as bank entries.
class Rdh2DiskBankManager : public RdhDiskBankManager<Rdh2Disk> {
public:
    explicit Rdh2DiskBankManager(Rdh2Disk* medium);
    ~Rdh2DiskBankManager() override;
};

} // namespace SecurityApi
