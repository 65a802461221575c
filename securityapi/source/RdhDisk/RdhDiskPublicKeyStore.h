#pragma once

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Values/KeyTypes.h"
#include "RdhDisk/RdhDiskCompanion.h"

#include <cstdint>

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskPublicKeyStoreSource{
    "../securityapi/source/RdhDisk/RdhDiskPublicKeyStore"};

// The public keys of an RDH key file: the bank's keys (types 1, 2) from the
// bank key records of the access's bank, the public halves of the user's
// keys (0, 3 and the new keys 4, 5) from its key entries. Only bank keys are
// stored, one per bank and kind.
template <class Medium>
class RdhDiskPublicKeyStore : public PublicKeyStore, protected RdhDiskCompanion<Medium> {
    using Companion = RdhDiskCompanion<Medium>;

public:
    using typename Companion::BankKey;
    using typename Companion::Connection;

    // Bank keys must have `minModulusBytes` to `maxModulusBytes` significant
    // modulus bytes, else ParameterException `lengthMessage`.
    RdhDiskPublicKeyStore(Medium* medium, uint32_t minModulusBytes, uint32_t maxModulusBytes,
                          MessageId lengthMessage)
        : Companion(medium), minModulusBytes_(minModulusBytes), maxModulusBytes_(maxModulusBytes),
          lengthMessage_(lengthMessage)
    {
    }

    PublicKeyRSA getKey(const KeyIdentifier& key) override
    {
        const BankingAccount account = key.getBankingAccount();
        switch (key.getKeyType()) {
        case KeyType::BankSignature:
        case KeyType::BankEncryption:
            return bankKey(account, key.getKeyType());
        case KeyType::UserSigning:
            return publicHalf(this->connectionOf(account).getSigningKey());
        case KeyType::UserDecryption:
            return publicHalf(this->connectionOf(account).getDecryptionKey());
        case KeyType::UserSigningBuffer:
            return publicHalf(this->connectionOf(account).getSigningKeyBuffer());
        case KeyType::UserDecryptionBuffer:
            return publicHalf(this->connectionOf(account).getDecryptionKeyBuffer());
        default:
            raise<ParameterException>(kRdhDiskPublicKeyStoreSource,
                                      MessageId::InvalidKeyTypePassed);
        }
    }

    // The new record is made before the old one of the same bank and kind
    // goes, so a key that cannot be stored leaves the old one in place; so
    // does a file that cannot be written.
    void setKey(const KeyIdentifier& key, const PublicKeyRSA& publicKey) override
    {
        PublicKeyStore::requireBankKey(key);
        ByteArray modulus = publicKey.getModulus();
        modulus.trimLeft(0);
        if (modulus.size() < minModulusBytes_ || modulus.size() > maxModulusBytes_) {
            raise<ParameterException>(kRdhDiskPublicKeyStoreSource, lengthMessage_);
        }
        const Connection connection = this->connectionOf(key.getBankingAccount());
        const BankKey fresh(Companion::textOf(connection.getCountryCode()),
                            Companion::textOf(connection.getBankCode()), key.getKeyType(),
                            publicKey.getKeyVersion(), publicKey.getKeyNumber(),
                            publicKey.getName(), publicKey.getModulus(), publicKey.getExponent());
        this->medium().changeAndWrite([&](auto&, auto& keys) {
            uint16_t position = 0;
            for (const BankKey& stored : keys) {
                if (Companion::belongsTo(stored, connection) &&
                    stored.getKeyType() == key.getKeyType()) {
                    keys.remove(position);
                    break;
                }
                ++position;
            }
            keys.append(fresh);
        });
    }

    ~RdhDiskPublicKeyStore() override = default;

private:
    PublicKeyRSA bankKey(const BankingAccount& account, int32_t keyType) const
    {
        const Connection connection = this->connectionOf(account);
        const BankKey* found = this->findBankKey(connection, keyType);
        if (found == nullptr) {
            raise<KeyNotFoundException>(kRdhDiskPublicKeyStoreSource,
                                        MessageId::BankKeysMissingBankCodeCountryCode,
                                        account.getBankCode(), account.getCountryCode());
        }
        return PublicKeyRSA(found->getModulus(), found->getExponent(), found->getKeyNumber(),
                            found->getKeyVersion(), Companion::textOf(found->getKeyName()));
    }

    template <class Entry> static PublicKeyRSA publicHalf(const Entry& entry)
    {
        return PublicKeyRSA(entry.getModulus(), entry.getPublicExponent(), entry.getKeyNumber(),
                            static_cast<uint16_t>(entry.getKeyVersion()), "");
    }

    uint32_t minModulusBytes_;
    uint32_t maxModulusBytes_;
    MessageId lengthMessage_;
};

} // namespace SecurityApi
