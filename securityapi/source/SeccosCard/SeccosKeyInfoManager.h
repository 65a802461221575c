#pragma once

#include "Common/Media/KeyInfoManager.h"

namespace SecurityApi {

class SeccosCard;
class SeccosPublicKeyStore;

// Number and version of a key of a SECCOS card's medium, as its public-key
// store knows them: the stored bank key's, or those of the bank entry's
// user-key information.
class SeccosKeyInfoManager : public KeyInfoManager {
public:
    SeccosKeyInfoManager(SeccosCard* card, SeccosPublicKeyStore* publicKeys)
        : card_(card), publicKeys_(publicKeys)
    {
    }
    ~SeccosKeyInfoManager() override;

    KeyInfo getKeyInfo(const KeyIdentifier& key) override;

    SeccosCard* getCard() const noexcept { return card_; }

private:
    SeccosCard* card_;
    SeccosPublicKeyStore* publicKeys_;
};

} // namespace SecurityApi
