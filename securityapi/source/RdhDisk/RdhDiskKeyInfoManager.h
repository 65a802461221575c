/*
 * Answers which version and number a key of a bank access has. The key type is checked first, then
 * the access is looked up, and the type picks the source: a bank key record, which may be missing,
 * or one of the four user key entries of the connection. Nothing is changed or written.
 */
#pragma once

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Values/KeyTypes.h"
#include "RdhDisk/RdhDiskCompanion.h"

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskKeyInfoManagerSource{
    "../securityapi/source/RdhDisk/RdhDiskKeyInfoManager"};

// Version and number of the keys of a bank access on an RDH key file: the
// bank's keys from their records, the user's keys (number 2 or 10) from
// their entries.
template <class Medium>
class RdhDiskKeyInfoManager : public KeyInfoManager, protected RdhDiskCompanion<Medium> {
    using Companion = RdhDiskCompanion<Medium>;

public:
    using typename Companion::BankKey;
    using typename Companion::Connection;

    explicit RdhDiskKeyInfoManager(Medium* medium) : Companion(medium) {}

    // ParameterException 291 for types other than 0 to 5, before the bank
    // access is looked at.
    KeyInfo getKeyInfo(const KeyIdentifier& key) override
    {
        const int32_t type = key.getKeyType();
        // Relies on the key types being consecutive, with UserSigning the lowest and
        // UserDecryptionBuffer the highest.
        if (type < KeyType::UserSigning || type > KeyType::UserDecryptionBuffer) {
            raise<ParameterException>(kRdhDiskKeyInfoManagerSource, MessageId::KeyTypeUnknown);
        }
        const Connection connection = this->connectionOf(key.getBankingAccount());
        switch (type) {
        case KeyType::BankSignature:
        case KeyType::BankEncryption: {
            const BankKey* found = this->findBankKey(connection, type);
            if (found == nullptr) {
                raise<KeyNotFoundException>(kRdhDiskKeyInfoManagerSource,
                                            MessageId::BankKeysMissingBankCodeCountryCode,
                                            Companion::textOf(connection.getBankCode()),
                                            Companion::textOf(connection.getCountryCode()));
            }
            return KeyInfo(found->getKeyVersion(), found->getKeyNumber());
        }
        case KeyType::UserSigning:
            return infoOf(connection.getSigningKey());
        case KeyType::UserDecryption:
            return infoOf(connection.getDecryptionKey());
        // The key state is not consulted, so a buffer type is answered from its entry whether or
        // not a new key is flagged as waiting.
        case KeyType::UserSigningBuffer:
            return infoOf(connection.getSigningKeyBuffer());
        // The range check above leaves only UserDecryptionBuffer for this branch. A new key type
        // inside the range would need its own case, or it would be answered from this buffer.
        default:
            return infoOf(connection.getDecryptionKeyBuffer());
        }
    }

    ~RdhDiskKeyInfoManager() override = default;

private:
    // Accepts whatever entry type the connection returns, provided it has getKeyVersion and
    // getKeyNumber.
    template <class Entry> static KeyInfo infoOf(const Entry& entry)
    {
        return KeyInfo(static_cast<int32_t>(entry.getKeyVersion()), entry.getKeyNumber());
    }
};

} // namespace SecurityApi
