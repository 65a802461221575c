#pragma once

#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Rdh2Disk/Rdh2DiskFileBankConnectionContainer.h"
#include "Rdh2Disk/Rdh2DiskFileBankKeyContainer.h"
#include "RdhDisk/RdhDiskMedium.h"

namespace SecurityApi {

// An RDH-2 key file (PBKDF2 with HMAC-SHA-1) as a medium, type 7.
class Rdh2Disk
    : public RdhDiskMedium<Rdh2DiskFileBankConnection, Rdh2DiskFileBankKey,
                           Rdh2DiskFileBankConnectionContainer, Rdh2DiskFileBankKeyContainer> {
public:
    static constexpr int32_t kMediaType = 7;

    // `relaxedPassword`: at least 4 characters and no character rule, in
    // place of at least 8 with a special character.
    Rdh2Disk(const DiskFile& file, const CallBackContainer& callbacks, bool relaxedPassword);
    ~Rdh2Disk() override;

    // Whether the file is framed as an RDH-2 key file (one header of its
    // length, one date, one MAC); neither the password nor the records are
    // examined. False for anything that cannot be read.
    static bool isRdh2DiskFile(const DiskFile& file);

protected:
    Rdh2Disk(const DiskFile& file, const CallBackContainer& callbacks, bool relaxedPassword,
             int32_t mediaType);
};

} // namespace SecurityApi
