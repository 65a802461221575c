#pragma once

#include "Rdh2Disk/Rdh2DiskKeyStateManager.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"

#include <cstdint>

namespace SecurityApi {

// The key flags of an EBICS RDH-2 key file, by EBICS key types. Before a
// bank key is validated, both user key pairs are made when missing: the
// authentication-and-encryption pair and the electronic-signature pair,
// each of the length in bytes its creator gives.
class Rdh2DiskEbicsKeyStateManager : public Rdh2DiskKeyStateManager {
public:
    Rdh2DiskEbicsKeyStateManager(Rdh2DiskEbics* medium, uint16_t authenticationKeyLength,
                                 uint16_t signatureKeyLength);
    ~Rdh2DiskEbicsKeyStateManager() override;

    // Each user-key flag pair reads true only when both flags are set.
    KeyState getKeyState(const BankingAccount& account) override;
    void activateKey(const KeyIdentifier& key) override;
    void deactivateKey(const KeyIdentifier& key) override;

private:
    void makeMissingKeyPairs(const BankingAccount& account);

    uint16_t authenticationKeyLength_;
    uint16_t signatureKeyLength_;
};

} // namespace SecurityApi
