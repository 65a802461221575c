#pragma once

#include "Common/Media/PublicKeyStore.h"

namespace SecurityApi {

class BdbCard;

// The public keys on a BDB card: user keys (read from the IPF file, made on
// the chip first when the slot of a bank entry has none) and bank keys
// (read, and stored with their number, version and name). Every card key
// has the public exponent 65537; the IPF file keeps no other.
class BdbCardPublicKeyStore : public PublicKeyStore {
public:
    // The medium is not owned; the medium factory owns both.
    explicit BdbCardPublicKeyStore(BdbCard* card) : card_(card) {}
    ~BdbCardPublicKeyStore() override;

    // ParameterException 287 for an identifier of another kind;
    // ActionNotAllowedException 42 for a buffer key while its buffer is not
    // locked; BankNotFoundException 19 for a user key that does not exist
    // and whose slot holds no bank entry.
    PublicKeyRSA getKey(const KeyIdentifier& key) override;
    // ParameterException 288 for a key other than a bank key, 312 for a
    // modulus over 96 bytes, 189 for an exponent over 3 bytes and 241 for
    // an exponent other than 65537, all before anything is written.
    void setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey) override;

private:
    BdbCard* card_;
};

} // namespace SecurityApi
