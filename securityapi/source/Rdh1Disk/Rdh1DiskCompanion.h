#pragma once

#include "Common/Values/BankingAccount.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnection.h"
#include "Rdh1Disk/Rdh1DiskFileUserKeyRing.h"
#include "Rdh1Disk/Rdh1DiskFileUserKeyRingVector.h"
#include "RdhDisk/RdhDiskCompanion.h"

#include <cstdint>

namespace SecurityApi {

// What the RDH-1 companions add to the key-file companions' way to a bank
// access: the user key ring the access uses and the newest ring, where a
// renewed key waits until the access is moved to it.
class Rdh1DiskCompanion : protected RdhDiskCompanion<Rdh1Disk> {
protected:
    explicit Rdh1DiskCompanion(Rdh1Disk* medium) noexcept : RdhDiskCompanion(medium) {}
    ~Rdh1DiskCompanion() = default;

    static uint16_t numberOf(const Rdh1DiskFileUserKeyRing& ring)
    {
        return Rdh1DiskFileUserKeyRingVector::numberOf(ring);
    }

    // A copy of the ring the access uses; KeyNotFoundException 259 when no
    // ring has its number.
    Rdh1DiskFileUserKeyRing ringInUse(const Rdh1DiskFileBankConnection& connection) const
    {
        return medium().getUserKeyRings().getKeyRingOf(connection);
    }

    // A copy of the newest ring; KeyNotFoundException 259 for none.
    Rdh1DiskFileUserKeyRing newestRing() const
    {
        return medium().getUserKeyRings().getNewestKeyRing();
    }

    // A copy of the newest ring, where a renewed key of the access waits:
    // KeyNotFoundException 259 as ringInUse, KeyNotFoundException 240 when
    // the newest ring is not newer than the one the access uses.
    Rdh1DiskFileUserKeyRing bufferedRing(const Rdh1DiskFileBankConnection& connection) const;
};

} // namespace SecurityApi
