#pragma once

#include "Common/Values/BankingAccount.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// What the companions of an RDH key-file medium share: a plain pointer to
// the medium that their factory owns beside them, and the way to the bank
// access of an account (its bank reference is the 1-based position in the
// medium's list) and to the bank keys of that access's bank. Companions keep
// no data of their own: they change copies of the medium's records, store
// them back and have the medium write the file.
template <class Medium> class RdhDiskCompanion {
public:
    using Connection = typename Medium::ConnectionType;
    using BankKey = typename Medium::BankKeyType;

    RdhDiskCompanion(const RdhDiskCompanion&) = delete;
    RdhDiskCompanion& operator=(const RdhDiskCompanion&) = delete;

protected:
    explicit RdhDiskCompanion(Medium* medium) noexcept : medium_(medium) {}
    ~RdhDiskCompanion() = default;

    Medium& medium() const noexcept { return *medium_; }

    // The list position of the account's bank access: ContentException 25
    // without a bank reference; a reference of 0 gives a position that the
    // list refuses (ParameterException 174) like one past its end.
    static uint16_t positionOf(const BankingAccount& account)
    {
        return static_cast<uint16_t>(account.getBankReference() - 1);
    }

    // A copy of the account's bank access.
    Connection connectionOf(const BankingAccount& account) const
    {
        return medium_->getBankConnections().at(positionOf(account));
    }

    // Whether a bank key record belongs to the bank of the access: its
    // country code and bank code equal the access's, byte for byte.
    static bool belongsTo(const BankKey& key, const Connection& connection)
    {
        return key.getBankCode() == connection.getBankCode() &&
               key.getCountryCode() == connection.getCountryCode();
    }

    // The first bank key of the access's bank of key type 1 or 2; nullptr
    // when there is none.
    const BankKey* findBankKey(const Connection& connection, int32_t keyType) const
    {
        for (const BankKey& key : medium_->getBankKeys()) {
            if (belongsTo(key, connection) && key.getKeyType() == keyType) {
                return &key;
            }
        }
        return nullptr;
    }

    static std::string textOf(const ByteArray& bytes) { return bytes.toStdString(); }

private:
    Medium* medium_;
};

} // namespace SecurityApi
