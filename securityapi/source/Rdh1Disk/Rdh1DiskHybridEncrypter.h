#pragma once

#include "Rdh1Disk/Rdh1Disk.h"
#include "RdhDisk/RdhDiskHybridEncrypter.h"

namespace SecurityApi {

// Makes 16-byte random message keys and encrypts them raw for the bank's
// RDH-1 cipher key, once both bank keys are validated.
class Rdh1DiskHybridEncrypter : public RdhDiskHybridEncrypter<Rdh1Disk> {
public:
    static constexpr uint16_t kMessageKeyLength = 16;

    explicit Rdh1DiskHybridEncrypter(Rdh1Disk* medium);
    ~Rdh1DiskHybridEncrypter() override;

    ByteArray makeMessageKey() override;
};

} // namespace SecurityApi
