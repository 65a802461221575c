#pragma once

#include "Common/Media/KeyInfoManager.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyInfo.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskCompanion.h"

namespace SecurityApi {

// Number and version of the keys of an RDH-1 bank access: the bank's keys
// as stored (types 1, 2; KeyNotFoundException 11 when the file holds none
// for the bank), the user keys of the ring in use (0, 3) and of the newest
// ring (4, 5; KeyNotFoundException 46 while the access uses that ring). User
// keys always have number 1. Other types: ParameterException 291.
class Rdh1DiskKeyInfoManager : public KeyInfoManager, protected Rdh1DiskCompanion {
public:
    explicit Rdh1DiskKeyInfoManager(Rdh1Disk* medium);
    ~Rdh1DiskKeyInfoManager() override;

    KeyInfo getKeyInfo(const KeyIdentifier& key) override;

private:
    KeyInfo getBankKeyInfo(const KeyIdentifier& key) const;
    KeyInfo getUserKeyInfo(const KeyIdentifier& key) const;
    KeyInfo getBufferedUserKeyInfo(const KeyIdentifier& key) const;
};

} // namespace SecurityApi
