#pragma once

#include "CardCommon/CardKeyNumberAndVersion.h"

namespace SecurityApi {

// Names a private key on a chip card by key number and key version.
class CardPrivateKeyIdentifier : public CardKeyNumberAndVersion {
public:
    using CardKeyNumberAndVersion::CardKeyNumberAndVersion;
    virtual ~CardPrivateKeyIdentifier();
};

} // namespace SecurityApi
