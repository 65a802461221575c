#pragma once

#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyInfo.h"

namespace SecurityApi {

// Number and version of a key as the medium stores it. A key type the medium
// does not keep is refused with ParameterException 291 or 287.
class KeyInfoManager {
public:
    virtual KeyInfo getKeyInfo(const KeyIdentifier& key) = 0;
    virtual ~KeyInfoManager();
};

} // namespace SecurityApi
