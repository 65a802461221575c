#pragma once

#include "Common/Media/KeyInfoManager.h"

namespace SecurityApi {

class Pkcs12File2;

// Key version and number of a bank key or of the store of a user key type,
// also for an empty store.
class Pkcs12File2KeyInfoManager : public KeyInfoManager {
public:
    explicit Pkcs12File2KeyInfoManager(Pkcs12File2* medium);
    Pkcs12File2KeyInfoManager(const Pkcs12File2KeyInfoManager&) = delete;
    Pkcs12File2KeyInfoManager& operator=(const Pkcs12File2KeyInfoManager&) = delete;
    ~Pkcs12File2KeyInfoManager() override;

    // ParameterException 291 for another key type.
    KeyInfo getKeyInfo(const KeyIdentifier& key) override;

private:
    Pkcs12File2* medium_;
};

} // namespace SecurityApi
