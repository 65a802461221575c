#pragma once

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/KeyManager.h"
#include "Common/Values/KeyTypes.h"

#include <string>
#include <utility>

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskKeyManagerSource{
    "../securityapi/source/RdhDisk/RdhDiskKeyManager"};

// The key identifiers of an RDH key file's bank accesses. They are made
// from the account alone; whether the key exists is for the companion that
// uses the identifier to find out. RDH files have no digital-signature key.
template <class Medium> class RdhDiskKeyManager : public KeyManager {
public:
    // `mediumName` names the medium in messages ("RDH2", "Rdh10").
    RdhDiskKeyManager(Medium* medium, std::string mediumName)
        : medium_(medium), mediumName_(std::move(mediumName))
    {
    }
    RdhDiskKeyManager(const RdhDiskKeyManager&) = delete;
    RdhDiskKeyManager& operator=(const RdhDiskKeyManager&) = delete;

    HeapObjectPtr<KeyIdentifier> getEncryptionKey(const BankingAccount& account) override
    {
        return KeyIdentifier::create(KeyType::BankEncryption, account);
    }
    HeapObjectPtr<KeyIdentifier> getDecryptionKey(const BankingAccount& account) override
    {
        return KeyIdentifier::create(KeyType::UserDecryption, account);
    }
    HeapObjectPtr<KeyIdentifier> getSigningKey(const BankingAccount& account) override
    {
        return KeyIdentifier::create(KeyType::UserSigning, account);
    }
    HeapObjectPtr<KeyIdentifier> getVerifySignKey(const BankingAccount& account) override
    {
        return KeyIdentifier::create(KeyType::BankSignature, account);
    }
    HeapObjectPtr<KeyIdentifier> getSigningKeyBuffer(const BankingAccount& account) override
    {
        return KeyIdentifier::create(KeyType::UserSigningBuffer, account);
    }
    HeapObjectPtr<KeyIdentifier> getDecryptionKeyBuffer(const BankingAccount& account) override
    {
        return KeyIdentifier::create(KeyType::UserDecryptionBuffer, account);
    }
    // NotSupportedException 212.
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKey(const BankingAccount&) override
    {
        raise<NotSupportedException>(kRdhDiskKeyManagerSource,
                                     MessageId::GetDigitalSigningKeyNotSupportedDisks, mediumName_);
    }
    // NotSupportedException 214.
    HeapObjectPtr<KeyIdentifier> getDigitalSigningKeyBuffer(const BankingAccount&) override
    {
        raise<NotSupportedException>(kRdhDiskKeyManagerSource,
                                     MessageId::GetDigitalSigningKeyBufferNotSupportedDisks,
                                     mediumName_);
    }

    ~RdhDiskKeyManager() override = default;

protected:
    Medium* medium() const noexcept { return medium_; }

private:
    Medium* medium_; // not used for identifiers; kept as every companion keeps it
    std::string mediumName_;
};

} // namespace SecurityApi
