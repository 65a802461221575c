#pragma once

#include "Common/Media/KeyStateManager.h"

namespace SecurityApi {

class Pkcs12File;

// A PKCS#12 key file keeps no key states: both user keys count as active
// and both bank keys as validated, always.
class Pkcs12FileKeyStateManager : public KeyStateManager {
public:
    explicit Pkcs12FileKeyStateManager(Pkcs12File* medium);
    Pkcs12FileKeyStateManager(const Pkcs12FileKeyStateManager&) = delete;
    Pkcs12FileKeyStateManager& operator=(const Pkcs12FileKeyStateManager&) = delete;
    ~Pkcs12FileKeyStateManager() override;

    KeyState getKeyState(const BankingAccount& account) override;
    // NotSupportedException 255 ("PKCS12").
    void lockKeys(const BankingAccount& account) override;
    void unlockKeys(const BankingAccount& account) override;
    void activateKey(const KeyIdentifier& key) override;
    void deactivateKey(const KeyIdentifier& key) override;
    // NotSupportedException 282.
    void setRah(uint16_t bankReference, bool rah) override;

protected:
    Pkcs12File* medium() const noexcept { return medium_; }

private:
    Pkcs12File* medium_;
};

} // namespace SecurityApi
