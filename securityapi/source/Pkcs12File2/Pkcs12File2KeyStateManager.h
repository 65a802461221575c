#pragma once

#include "Pkcs12File/Pkcs12FileKeyStateManager.h"

namespace SecurityApi {

class Pkcs12File2;

// Key states from the stores: the authentication key counts as active once
// activated, a waiting new authentication key as buffered.
class Pkcs12File2KeyStateManager : public Pkcs12FileKeyStateManager {
public:
    explicit Pkcs12File2KeyStateManager(Pkcs12File2* medium);
    ~Pkcs12File2KeyStateManager() override;

    KeyState getKeyState(const BankingAccount& account) override;
    // Activates the store of the key type and saves once (held back between
    // beginUpdate and endUpdate); bank key types change nothing.
    // ParameterException 287 for another key type.
    void activateKey(const KeyIdentifier& key) override;

private:
    Pkcs12File2* medium_;
};

} // namespace SecurityApi
