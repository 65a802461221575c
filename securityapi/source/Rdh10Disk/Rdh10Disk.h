#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Rdh10Disk/Rdh10DiskFileBankConnectionContainer.h"
#include "Rdh10Disk/Rdh10DiskFileBankKeyContainer.h"
#include "RdhDisk/RdhDiskMedium.h"

#include <string>

namespace SecurityApi {

// An RDH-10 key file (PBKDF2 with HMAC-SHA-256) as a medium, type 14.
class Rdh10Disk
    : public RdhDiskMedium<Rdh10DiskFileBankConnection, Rdh10DiskFileBankKey,
                           Rdh10DiskFileBankConnectionContainer, Rdh10DiskFileBankKeyContainer> {
public:
    static constexpr int32_t kMediaType = 14;

    // `relaxedPassword` as for the RDH-2 medium.
    Rdh10Disk(const std::u16string& path, const CallBackContainer& callbacks, bool relaxedPassword);
    ~Rdh10Disk() override;
};

} // namespace SecurityApi
