#pragma once

#include "Rdh10Disk/Rdh10Disk.h"
#include "RdhDisk/RdhDiskBankManager.h"

namespace SecurityApi {

// The bank accesses of an RDH-10 key file as bank entries.
class Rdh10DiskBankManager : public RdhDiskBankManager<Rdh10Disk> {
public:
    explicit Rdh10DiskBankManager(Rdh10Disk* medium);
    ~Rdh10DiskBankManager() override;
};

} // namespace SecurityApi
