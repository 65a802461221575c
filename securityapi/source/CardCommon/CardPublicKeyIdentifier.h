#pragma once

#include "CardCommon/CardKeyNumberAndVersion.h"

namespace SecurityApi {

// Names a public key on a chip card by key number and key version.
class CardPublicKeyIdentifier : public CardKeyNumberAndVersion {
public:
    using CardKeyNumberAndVersion::CardKeyNumberAndVersion;
    virtual ~CardPublicKeyIdentifier();
};

} // namespace SecurityApi
