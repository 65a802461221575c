#pragma once

#include "Common/Values/KeyIdentifier.h"

namespace SecurityApi {

// Generates new user keys. Key-file media generate into their key buffer
// only and refuse the other key types with ParameterException 47.
class KeyGenerator {
public:
    virtual void generateKeys(const KeyIdentifier& key) = 0;
    virtual ~KeyGenerator();
};

} // namespace SecurityApi
