#pragma once

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/KeyNotValidatedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Values/KeyTypes.h"
#include "RdhDisk/RdhDiskCompanion.h"
#include "RdhDisk/RdhDiskFileBankConnection.h"
#include "RdhDisk/RsaPrivateKey.h"

#include <string>

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskKeyStateManagerSource{
    "../securityapi/source/RdhDisk/RdhDiskKeyStateManager"};

// The key flags of the bank accesses of an RDH key file. The file keeps one
// bit for both user keys and one for both bank keys, so either bank key
// validates both and the user keys are active only together. Every change
// is written to the file before the operation returns.
template <class Medium>
class RdhDiskKeyStateManager : public KeyStateManager, protected RdhDiskCompanion<Medium> {
    using Companion = RdhDiskCompanion<Medium>;

public:
    using typename Companion::BankKey;
    using typename Companion::Connection;

    // `mediumName` names the medium in messages ("RDH2", "Rdh10");
    // `supportsRah` whether the file keeps the RAH flag.
    RdhDiskKeyStateManager(Medium* medium, std::string mediumName, bool supportsRah)
        : Companion(medium), mediumName_(std::move(mediumName)), supportsRah_(supportsRah)
    {
    }

    KeyState getKeyState(const BankingAccount& account) override
    {
        return this->connectionOf(account).getKeyState();
    }

    void lockKeys(const BankingAccount& account) override
    {
        const Connection original = this->connectionOf(account);
        Connection changed = original;
        changed.setKeyState(changed.getKeyState().setLocked(true));
        replaceAndWrite(original, changed);
    }

    // The file keeps no way back from a lock: NotSupportedException 255.
    void unlockKeys(const BankingAccount&) override
    {
        raise<NotSupportedException>(kRdhDiskKeyStateManagerSource,
                                     MessageId::KeyUnlockNotSupportedDisk, mediumName_);
    }

    // User keys (0, 3) need both keys of the access. A bank key (1, 2) must
    // be on the file for the access's bank (KeyNotValidatedException 27 or
    // 7); a user key that is still missing then is made with the length of
    // that bank's keys, and only the missing one: a key the bank may already
    // know stays. Buffered keys (4, 5) become the current keys.
    void activateKey(const KeyIdentifier& key) override
    {
        const BankingAccount account = key.getBankingAccount();
        const int32_t type = key.getKeyType();
        switch (type) {
        case KeyType::UserSigning:
        case KeyType::UserDecryption: {
            Connection changed = this->connectionOf(account);
            requireUserKeys(changed);
            changed.setKeyState(
                changed.getKeyState().setUserCipherKeyActive(true).setUserSigningKeyActive(true));
            storeAndWrite(account, changed);
            return;
        }
        case KeyType::BankSignature:
        case KeyType::BankEncryption:
            validateBankKey(account, type);
            return;
        case KeyType::UserSigningBuffer:
        case KeyType::UserDecryptionBuffer: {
            const Connection original = this->connectionOf(account);
            Connection changed = original;
            if (type == KeyType::UserSigningBuffer) {
                changed.activateSigningKeyBuffer();
            } else {
                changed.activateDecryptionKeyBuffer();
            }
            replaceAndWrite(original, changed);
            return;
        }
        default:
            raise<ParameterException>(kRdhDiskKeyStateManagerSource,
                                      MessageId::InvalidKeyTypePassed);
        }
    }

    void deactivateKey(const KeyIdentifier& key) override
    {
        const BankingAccount account = key.getBankingAccount();
        const int32_t type = key.getKeyType();
        if (type != KeyType::BankSignature && type != KeyType::BankEncryption &&
            type != KeyType::UserSigning && type != KeyType::UserDecryption) {
            raise<ParameterException>(kRdhDiskKeyStateManagerSource,
                                      MessageId::InvalidKeyTypePassed);
        }
        Connection changed = this->connectionOf(account);
        if (type == KeyType::UserSigning || type == KeyType::UserDecryption) {
            requireUserKeys(changed);
        }
        changed.setKeyState(KeyStateManager::deactivatedState(changed.getKeyState(), type));
        storeAndWrite(account, changed);
    }

    // RDH-10 files keep the flag; RDH-2 files refuse with
    // NotSupportedException 257.
    void setRah(uint16_t bankReference, bool rah) override
    {
        if (!supportsRah_) {
            raise<NotSupportedException>(kRdhDiskKeyStateManagerSource,
                                         MessageId::RahNotSupportedDisk, mediumName_);
        }
        const Connection original =
            this->medium().getBankConnections().at(static_cast<uint16_t>(bankReference - 1));
        Connection changed = original;
        changed.setKeyState(changed.getKeyState().setRah(rah));
        replaceAndWrite(original, changed);
    }

    ~RdhDiskKeyStateManager() override = default;

protected:
    // KeyNotFoundException 490 or 143 unless the access holds both keys.
    static void requireUserKeys(const Connection& connection)
    {
        (void)connection.getSigningKey();
        (void)connection.getDecryptionKey();
    }

    // The changed access goes to the account's position, or in place of
    // the first access equal to the one read; the medium keeps it only once
    // the file holds it.
    void storeAndWrite(const BankingAccount& account, const Connection& changed)
    {
        const uint16_t index = Companion::positionOf(account);
        this->medium().changeAndWrite(
            [&](auto& connections, auto&) { connections.store(index, changed); });
    }

    void replaceAndWrite(const Connection& original, const Connection& changed)
    {
        this->medium().changeAndWrite(
            [&](auto& connections, auto&) { connections.replace(original, changed); });
    }

private:
    void validateBankKey(const BankingAccount& account, int32_t type)
    {
        Connection changed = this->connectionOf(account);
        if (this->findBankKey(changed, type) == nullptr) {
            raise<KeyNotValidatedException>(
                kRdhDiskKeyStateManagerSource,
                type == KeyType::BankSignature
                    ? MessageId::BankKeySignatureVerificationCannotValidatedBecause
                    : MessageId::BankEncryptionKeyCannotValidatedBecauseDoes);
        }
        KeyState state = changed.getKeyState();
        if (type == KeyType::BankSignature) {
            state.setBankSigningKeyValidated(true);
        } else {
            state.setBankCipherKeyValidated(true);
        }
        changed.setKeyState(state);
        makeMissingUserKeys(changed);
        storeAndWrite(account, changed);
    }

    void makeMissingUserKeys(Connection& connection) const
    {
        bool hasSigningKey = true;
        bool hasDecryptionKey = true;
        try {
            (void)connection.getSigningKey();
        } catch (const KeyNotFoundException&) {
            hasSigningKey = false;
        }
        try {
            (void)connection.getDecryptionKey();
        } catch (const KeyNotFoundException&) {
            hasDecryptionKey = false;
        }
        if (hasSigningKey && hasDecryptionKey) {
            return;
        }
        const uint16_t length = userKeyLength(connection);
        RdhBankConnectionChecks::requireUserId(connection.getUserId());
        if (!hasSigningKey) {
            connection.setSigningKey(1, RsaPrivateKey::generate(length));
        }
        if (!hasDecryptionKey) {
            connection.setDecryptionKey(1, RsaPrivateKey::generate(length));
        }
    }

    // The modulus length of the first key of the access's bank that has one;
    // KeyNotFoundException 180 when the bank has none.
    uint16_t userKeyLength(const Connection& connection) const
    {
        for (const BankKey& key : this->medium().getBankKeys()) {
            if (Companion::belongsTo(key, connection) && !key.getModulus().empty()) {
                return static_cast<uint16_t>(key.getModulus().size());
            }
        }
        raise<KeyNotFoundException>(kRdhDiskKeyStateManagerSource,
                                    MessageId::EncryptionKeyBankMissingBankCodeCountry,
                                    Companion::textOf(connection.getBankCode()),
                                    Companion::textOf(connection.getCountryCode()));
    }

    std::string mediumName_;
    bool supportsRah_;
};

} // namespace SecurityApi
