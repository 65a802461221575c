#pragma once

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Media/BankManager.h"
#include "Common/Text/StringFunctions.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/SecurityApiConstants.h"
#include "RdhDisk/RdhDiskCompanion.h"

#include <optional>
#include <string>
#include <utility>

namespace SecurityApi {

inline constexpr ErrorSource kRdhDiskBankManagerSource{
    "../securityapi/source/RdhDisk/RdhDiskBankManager"};

// The bank accesses of an RDH key file as bank entries: entry `i` is the
// i-th bank access. A file holds at most 10. The account's texts come from
// the fixed-width fields without their fill blanks; the file keeps one
// customer id and no communication-address add-on.
template <class Medium>
class RdhDiskBankManager : public BankManager, protected RdhDiskCompanion<Medium> {
    using Companion = RdhDiskCompanion<Medium>;

public:
    using typename Companion::BankKey;
    using typename Companion::Connection;

    static constexpr int32_t kMaxBankConnections = 10;

    explicit RdhDiskBankManager(Medium* medium) : BankManager(medium), Companion(medium) {}

    // Removes the first of the 10 entries equal to the account, with the
    // bank keys of its bank unless another access of the same bank still
    // needs them. Entries are read as getBankingAccount reads them, so an
    // empty position before the match ends the search with its failure.
    void deleteBank(const BankingAccount& account) override
    {
        for (int32_t position = 1; position <= kMaxBankConnections; ++position) {
            if (getBankingAccount(position) != account) {
                continue;
            }
            const uint16_t index = static_cast<uint16_t>(position - 1);
            this->medium().changeAndWrite([&](auto& connections, auto& keys) {
                const Connection deleted = connections.at(index);
                if (!bankIsSharedWithOthers(connections, deleted, index)) {
                    removeBankKeysOf(keys, deleted);
                }
                connections.remove(index);
            });
            return;
        }
    }

    int32_t getBankCount() override { return kMaxBankConnections; }
    int32_t getUsedBankCount() override { return kMaxBankConnections; }
    int32_t getMaxCustomerIdCount() override { return kMaxBankConnections; }
    int32_t getMaxCustomerIdsPerBank() override { return 1; }
    int32_t getMediumLimit() override { return 60; }

    // The position is taken as one byte; BankNotFoundException 19 for 0 or
    // a position past the last access.
    BankingAccount readEntry(int32_t position) override
    {
        std::optional<BankingAccount> account = findEntry(position);
        if (!account.has_value()) {
            raise<BankNotFoundException>(kRdhDiskBankManagerSource, MessageId::BankNotFoundMedium);
        }
        return std::move(*account);
    }

    std::optional<BankingAccount> findEntry(int32_t position) override
    {
        const uint8_t entry = static_cast<uint8_t>(position);
        auto& connections = this->medium().getBankConnections();
        if (entry == 0 || entry > connections.count()) {
            return std::nullopt;
        }
        const Connection& connection = connections.at(static_cast<uint16_t>(entry - 1));
        BankingAccount account;
        account.setCountryCode(Companion::textOf(connection.getCountryCode()));
        account.setBankCode(Companion::textOf(connection.getBankCode()));
        account.setBankName(Companion::textOf(connection.getBankName()));
        account.setUserId(Companion::textOf(connection.getUserId()));
        account.setCustSysId(Companion::textOf(connection.getCustSysId()));
        account.setCommunicationService(connection.getCommunicationService());
        account.setCommunicationAddress(Companion::textOf(connection.getCommunicationAddress()));
        account.setCommunicationAddressAddOn("");
        const std::string customerId = trim(Companion::textOf(connection.getCustomerId()));
        if (!customerId.empty()) {
            account.addCustomerId(customerId);
        }
        account.setBankReference(static_cast<int16_t>(entry));
        return account;
    }

    // The access at the old account's bank reference takes the new fields;
    // ParameterException 173 when that access is no longer the old account
    // (another entry took its position), so that a stale reference never
    // changes another access. The bank keys stay validated unless the bank
    // itself changes. Once written, the new account takes the old one's
    // bank reference.
    void updateBankingAccount(const BankingAccount& oldAccount, BankingAccount& newAccount) override
    {
        const uint16_t index = Companion::positionOf(oldAccount);
        (void)this->connectionOf(oldAccount);
        if (!sameAccess(readEntry(index + 1), oldAccount)) {
            raise<ParameterException>(kRdhDiskBankManagerSource, MessageId::ElementMissing);
        }
        this->medium().changeAndWrite([&](auto& connections, auto&) {
            Connection changed = connections.at(index);
            writeFields(changed, newAccount);
            if (newAccount.getBankCode() != oldAccount.getBankCode() ||
                newAccount.getCountryCode() != oldAccount.getCountryCode()) {
                changed.setKeyState(changed.getKeyState()
                                        .setBankCipherKeyValidated(false)
                                        .setBankSigningKeyValidated(false));
            }
            connections.store(index, std::move(changed));
        });
        newAccount.setBankReference(static_cast<int16_t>(index + 1));
    }

    // NoSpaceException 327 when the file holds 10 accesses already. The new
    // access has no keys and no flags set; it is the last entry, and once
    // written the account takes its record number as bank reference.
    void addBankingAccount(BankingAccount& account) override
    {
        if (this->medium().getBankConnections().count() >= kMaxBankConnections) {
            raise<NoSpaceException>(kRdhDiskBankManagerSource, MessageId::NoMoreBankEntryPossible);
        }
        Connection added;
        writeFields(added, account);
        added.setKeyState(KeyState());
        this->medium().changeAndWrite(
            [&](auto& connections, auto&) { connections.append(std::move(added)); });
        account.setBankReference(static_cast<int16_t>(this->medium().getBankConnections().count()));
    }

    ~RdhDiskBankManager() override = default;

private:
    static void writeFields(Connection& connection, const BankingAccount& account)
    {
        connection.setCountryCode(ByteArray(account.getCountryCode()));
        connection.setBankCode(ByteArray(account.getBankCode()));
        connection.setBankName(ByteArray(account.getBankName()));
        connection.setUserId(ByteArray(account.getUserId()));
        connection.setCustomerId(
            ByteArray(account.getCustomerIdCount() > 0 ? account.getCustomerId(0) : std::string()));
        connection.setCustSysId(ByteArray(account.getCustSysId()));
        connection.setCommunicationService(account.getCommunicationService());
        connection.setCommunicationAddress(ByteArray(account.getCommunicationAddress()));
    }

    // The same bank access: country code, bank code and user id as the
    // entry reads them (an empty user id is the same as "{EmptyUser}").
    static bool sameAccess(const BankingAccount& stored, const BankingAccount& account)
    {
        const auto userOf = [](const BankingAccount& entry) {
            const std::string userId = entry.getUserId();
            return userId == Constants::EmptyUserId ? std::string() : userId;
        };
        return stored.getCountryCode() == account.getCountryCode() &&
               stored.getBankCode() == account.getBankCode() && userOf(stored) == userOf(account);
    }

    template <class Connections>
    static bool bankIsSharedWithOthers(const Connections& connections, const Connection& deleted,
                                       uint16_t index)
    {
        uint16_t position = 0;
        for (const Connection& other : connections) {
            if (position++ != index && other.getBankCode() == deleted.getBankCode() &&
                other.getCountryCode() == deleted.getCountryCode()) {
                return true;
            }
        }
        return false;
    }

    template <class BankKeys>
    static void removeBankKeysOf(BankKeys& keys, const Connection& deleted)
    {
        uint16_t position = 0;
        while (position < keys.count()) {
            if (Companion::belongsTo(keys.at(position), deleted)) {
                keys.remove(position);
            } else {
                ++position;
            }
        }
    }
};

} // namespace SecurityApi
