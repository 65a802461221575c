#pragma once

#include "Rdh2Disk/Rdh2DiskKeyInfoManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"

namespace SecurityApi {

// Version and number of the keys of an EBICS RDH-2 key file, asked for by
// their EBICS key types.
class Rdh2DiskEbicsKeyInfoManager : public Rdh2DiskKeyInfoManager {
public:
    explicit Rdh2DiskEbicsKeyInfoManager(Rdh2DiskEbics* medium);
    ~Rdh2DiskEbicsKeyInfoManager() override;

    KeyInfo getKeyInfo(const KeyIdentifier& key) override;
};

} // namespace SecurityApi
