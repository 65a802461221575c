#pragma once

#include "Common/Media/KeyInfoManager.h"

namespace SecurityApi {

class BdbCard;

// Key number and version of a BDB card key, from its key-log descriptor.
class BdbCardKeyInfoManager : public KeyInfoManager {
public:
    // The medium is not owned; the medium factory owns both.
    explicit BdbCardKeyInfoManager(BdbCard* card) : card_(card) {}
    ~BdbCardKeyInfoManager() override;

    // ParameterException 287 for an identifier other than a card key.
    KeyInfo getKeyInfo(const KeyIdentifier& key) override;

private:
    BdbCard* card_;
};

} // namespace SecurityApi
