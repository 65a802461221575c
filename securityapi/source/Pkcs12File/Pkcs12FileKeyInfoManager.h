#pragma once

#include "Common/Media/KeyInfoManager.h"

namespace SecurityApi {

class Pkcs12File;

// Key version and number: those stored with a bank key, 1 and 1 for the
// user key pair; ParameterException 291 for the new-key types, which the
// medium never holds.
class Pkcs12FileKeyInfoManager : public KeyInfoManager {
public:
    explicit Pkcs12FileKeyInfoManager(Pkcs12File* medium);
    Pkcs12FileKeyInfoManager(const Pkcs12FileKeyInfoManager&) = delete;
    Pkcs12FileKeyInfoManager& operator=(const Pkcs12FileKeyInfoManager&) = delete;
    ~Pkcs12FileKeyInfoManager() override;

    KeyInfo getKeyInfo(const KeyIdentifier& key) override;

private:
    Pkcs12File* medium_;
};

} // namespace SecurityApi
