#pragma once

#include "Common/Media/PublicKeyStore.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskCompanion.h"

namespace SecurityApi {

// The public keys of an RDH-1 file: the bank's keys (types 1, 2) from the
// bank key records of the access's bank (KeyNotFoundException 11), the
// user's keys of the ring in use (0, 3; 520) and of the newest ring (4, 5;
// 48), named by the ring's number. Only bank keys are stored, one per bank
// and kind; other types ParameterException 287.
class Rdh1DiskPublicKeyStore : public PublicKeyStore, protected Rdh1DiskCompanion {
public:
    explicit Rdh1DiskPublicKeyStore(Rdh1Disk* medium);
    ~Rdh1DiskPublicKeyStore() override;

    PublicKeyRSA getKey(const KeyIdentifier& key) override;
    // ParameterException 14 for other than bank keys, 51 for a name, modulus
    // or exponent too long for the record. The new record is made before the
    // old one of the same bank and kind goes, so a key that cannot be stored
    // leaves the old one in place; the new one is the last of the list.
    void setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey) override;

private:
    PublicKeyRSA bankKey(const KeyIdentifier& key) const;
    PublicKeyRSA userKey(const KeyIdentifier& key) const;
    PublicKeyRSA bufferedUserKey(const KeyIdentifier& key) const;
};

} // namespace SecurityApi
