#pragma once

#include "Rdh2Disk/Rdh2DiskPublicKeyStore.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"

namespace SecurityApi {

// The public keys of an EBICS RDH-2 key file, read by their EBICS key
// types; bank keys are stored as on any RDH-2 file.
class Rdh2DiskEbicsPublicKeyStore : public Rdh2DiskPublicKeyStore {
public:
    explicit Rdh2DiskEbicsPublicKeyStore(Rdh2DiskEbics* medium);
    ~Rdh2DiskEbicsPublicKeyStore() override;

    PublicKeyRSA getKey(const KeyIdentifier& key) override;
};

} // namespace SecurityApi
