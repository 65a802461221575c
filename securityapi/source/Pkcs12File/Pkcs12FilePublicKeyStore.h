#pragma once

#include "Common/Media/PublicKeyStore.h"

namespace SecurityApi {

class Pkcs12File;

// Public keys of a PKCS#12 key file: the banks' (kept as certificates) and
// the user's. Every key is named "blafasel"; the user key has number 1 and
// version 1.
class Pkcs12FilePublicKeyStore : public PublicKeyStore {
public:
    explicit Pkcs12FilePublicKeyStore(Pkcs12File* medium);
    Pkcs12FilePublicKeyStore(const Pkcs12FilePublicKeyStore&) = delete;
    Pkcs12FilePublicKeyStore& operator=(const Pkcs12FilePublicKeyStore&) = delete;
    ~Pkcs12FilePublicKeyStore() override;

    // ParameterException 287 outside key types 0 to 7.
    PublicKeyRSA getKey(const KeyIdentifier& key) override;
    RsaPublicKey getRsaPublicKey(const KeyIdentifier& key) override;
    // Stores the bank key in every connection of the account's bank
    // (country code and bank code) and writes the file, also when none
    // matched. ParameterException 14 for a user key type.
    void setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey) override;
    virtual PublicKeyRSA getUserKey(const KeyIdentifier& key);

protected:
    Pkcs12File* medium() const noexcept { return medium_; }

private:
    PublicKeyRSA getStoredBankKey(const KeyIdentifier& key) const;

    Pkcs12File* medium_;
};

} // namespace SecurityApi
