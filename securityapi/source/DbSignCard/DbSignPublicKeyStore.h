#pragma once

#include "Common/Media/PublicKeyStore.h"

namespace SecurityApi {

class DbSignCard;

// The user's public key on the DbSign card; no bank keys. The first request
// after the PIN verification on a card without a key pair generates one.
class DbSignPublicKeyStore : public PublicKeyStore {
public:
    // The medium is not owned; the medium factory owns both.
    explicit DbSignPublicKeyStore(DbSignCard* card) : card_(card) {}
    ~DbSignPublicKeyStore() override;

    // NotSupportedException 208 "getKey".
    PublicKeyRSA getKey(const KeyIdentifier& key) override;
    // The signing key (type 0) only, else ParameterException 287.
    RsaPublicKey getRsaPublicKey(const KeyIdentifier& key) override;
    // NotSupportedException 208 "setKey".
    void setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey) override;

private:
    DbSignCard* card_;
};

} // namespace SecurityApi
