/*
 * Presents the bank connection records of the key file as numbered bank entries and edits them.
 * Positions and bank references count from 1 while the record lists count from 0, so the methods
 * convert between the two. Lookups read the medium's lists directly; adding, updating and deleting
 * go through changeAndWrite, which alters copies and keeps them only once the file is written.
 * Records name their user key ring by number and may share it, so a deletion has to look at the
 * other records before it drops a ring or bank keys.
 */
#include "Rdh1Disk/Rdh1DiskBankManager.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Text/StringFunctions.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/SecurityApiConstants.h"

#include <string>
#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskBankManager"};

// Leaves the key ring number and the key state alone, so each caller has to see to these two
// itself.
void writeFields(Rdh1DiskFileBankConnection& connection, const BankingAccount& account)
{
    connection.setCountryCode(ByteArray(account.getCountryCode()));
    connection.setBankCode(ByteArray(account.getBankCode()));
    connection.setBankName(ByteArray(account.getBankName()));
    connection.setUserId(ByteArray(account.getUserId()));
    connection.setCustSysId(ByteArray(account.getCustSysId()));
    connection.setCommunicationService(account.getCommunicationService());
    connection.setCommunicationAddress(ByteArray(account.getCommunicationAddress()));
    connection.setCommunicationAddressAddOn(ByteArray(account.getCommunicationAddressAddOn()));
}

// The same bank access: country code, bank code and user id as the entry
// reads them (an empty user id is the same as "{EmptyUser}").
bool sameAccess(const BankingAccount& stored, const BankingAccount& account)
{
    const auto userOf = [](const BankingAccount& entry) {
        const std::string userId = entry.getUserId();
        return userId == Constants::EmptyUserId ? std::string() : userId;
    };
    // Bank name, address and customer system id are left out, so an account that differs only in
    // these still counts as the same access.
    return stored.getCountryCode() == account.getCountryCode() &&
           stored.getBankCode() == account.getBankCode() && userOf(stored) == userOf(account);
}

bool sameBank(const Rdh1DiskFileBankConnection& a, const Rdh1DiskFileBankConnection& b)
{
    return a.getBankCode() == b.getBankCode() && a.getCountryCode() == b.getCountryCode();
}

} // namespace

Rdh1DiskBankManager::Rdh1DiskBankManager(Rdh1Disk* medium)
    : BankManager(medium), Rdh1DiskCompanion(medium)
{
}

Rdh1DiskBankManager::~Rdh1DiskBankManager() = default;

// An account that matches no position ends the loop without a write and without an error.
void Rdh1DiskBankManager::deleteBank(const BankingAccount& account)
{
    for (int32_t position = 1; position <= kMaxBankConnections; ++position) {
        if (getBankingAccount(position) != account) {
            continue;
        }
        const uint16_t index = static_cast<uint16_t>(position - 1);
        medium().changeAndWrite([&](auto& rings, auto& connections, auto& keys) {
            const Rdh1DiskFileBankConnection deleted = connections.at(index);
            bool ringShared = false;
            bool bankShared = false;
            // Compares each record except the one being deleted. With two records on one ring,
            // deleting either sets ringShared and the ring stays; when the last record goes, both
            // flags stay false and its ring and bank keys go with it.
            uint16_t at = 0;
            for (const Rdh1DiskFileBankConnection& other : connections) {
                if (at++ == index) {
                    continue;
                }
                ringShared = ringShared || other.getKeyRingNumber() == deleted.getKeyRingNumber();
                bankShared = bankShared || sameBank(other, deleted);
            }
            if (!ringShared) {
                rings.removeKeyRing(deleted.getKeyRingNumber());
            }
            if (!bankShared) {
                // The index moves on only when nothing was removed, because the next key slides
                // into the freed place: two neighbouring keys of this bank are both removed at the
                // same index.
                for (uint16_t key = 0; key < keys.count();) {
                    if (belongsTo(keys.at(key), deleted)) {
                        keys.remove(key);
                    } else {
                        ++key;
                    }
                }
            }
            // Later records move up by one, so deleting entry 2 of 3 turns entry 3 into entry 2
            // and makes bank references handed out earlier stale.
            connections.remove(index);
        });
        return;
    }
}

// The capacity, not the number of records in the file; a position within it can still be empty,
// which findEntry reports as nullopt.
int32_t Rdh1DiskBankManager::getBankCount()
{
    return kMaxBankConnections;
}

int32_t Rdh1DiskBankManager::getUsedBankCount()
{
    return getBankCount();
}

int32_t Rdh1DiskBankManager::getMaxCustomerIdCount()
{
    return 0;
}

int32_t Rdh1DiskBankManager::getMaxCustomerIdsPerBank()
{
    return 0;
}

int32_t Rdh1DiskBankManager::getMediumLimit()
{
    return 20;
}

// Relies on findEntry for the range check, so both agree on which positions exist and differ only
// in how they report an empty one.
BankingAccount Rdh1DiskBankManager::readEntry(int32_t position)
{
    std::optional<BankingAccount> account = findEntry(position);
    if (!account.has_value()) {
        raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
    }
    return std::move(*account);
}

std::optional<BankingAccount> Rdh1DiskBankManager::findEntry(int32_t position)
{
    const uint8_t entry = static_cast<uint8_t>(position);
    const Rdh1DiskFileBankConnectionContainer& connections = medium().getBankConnections();
    // With 3 records, entries 1 to 3 pass and map to indexes 0 to 2. Entry 0 must be stopped here,
    // since entry - 1 would become 65535 as a uint16_t.
    if (entry == 0 || entry > connections.count()) {
        return std::nullopt;
    }
    const Rdh1DiskFileBankConnection& connection = connections.at(static_cast<uint16_t>(entry - 1));
    BankingAccount account;
    account.setBankCode(textOf(connection.getBankCode()));
    account.setBankName(textOf(connection.getBankName()));
    account.setCommunicationAddress(textOf(connection.getCommunicationAddress()));
    account.setCommunicationAddressAddOn(textOf(connection.getCommunicationAddressAddOn()));
    account.setCommunicationService(connection.getCommunicationService());
    account.setCountryCode(textOf(connection.getCountryCode()));
    account.setCustSysId(textOf(connection.getCustSysId()));
    account.setUserId(textOf(connection.getUserId()));
    // The reference is the place in the list and is not stored in the record, so it holds only
    // until an earlier record is deleted.
    account.setBankReference(static_cast<int16_t>(entry));
    return account;
}

void Rdh1DiskBankManager::updateBankingAccount(const BankingAccount& oldAccount,
                                               BankingAccount& newAccount)
{
    const uint16_t index = positionOf(oldAccount);
    const Rdh1DiskFileBankConnection old = connectionOf(oldAccount);
    // The reference may date from before a deletion and now name another record, so the identity
    // is compared before anything is changed.
    if (!sameAccess(readEntry(index + 1), oldAccount)) {
        raise<ParameterException>(kSource, MessageId::ElementMissing);
    }
    // Starts from a blank record, so whatever writeFields does not set must be carried over by
    // hand, here the ring number and the key state.
    Rdh1DiskFileBankConnection changed;
    writeFields(changed, newAccount);
    changed.setKeyRingNumber(old.getKeyRingNumber());
    KeyState state = old.getKeyState();
    // Validation of the old bank's keys says nothing about another bank's keys. A change of only
    // the user id or the address keeps both flags.
    if (newAccount.getBankCode() != oldAccount.getBankCode() ||
        newAccount.getCountryCode() != oldAccount.getCountryCode()) {
        state.setBankCipherKeyValidated(false).setBankSigningKeyValidated(false);
    }
    changed.setKeyState(state);
    medium().changeAndWrite(
        [&](auto&, auto& connections, auto&) { connections.store(index, std::move(changed)); });
    // Reached only after the file is written, so a refused change leaves the caller's account as
    // it came.
    newAccount.setBankReference(static_cast<int16_t>(index + 1));
}

void Rdh1DiskBankManager::addBankingAccount(BankingAccount& account)
{
    const Rdh1DiskFileBankConnectionContainer& existing = medium().getBankConnections();
    if (existing.count() >= kMaxBankConnections) {
        raise<NoSpaceException>(kSource, MessageId::NoMoreBankEntryPossible);
    }
    Rdh1DiskFileBankConnection added;
    writeFields(added, account);
    added.setKeyState(KeyState());
    medium().changeAndWrite([&](auto& rings, auto& connections, auto&) {
        if (connections.count() > 0) {
            added.setKeyRingNumber(connections.at(connections.count() - 1).getKeyRingNumber());
        } else {
            // Runs only for the first record, and must come before the append below, which moves
            // from `added`.
            rings.createUserKeyRing(added);
        }
        connections.append(std::move(added));
    });
    // The new record is the last one, so the count is its position: adding to 2 records gives
    // reference 3. A failed write throws before this and leaves the reference unchanged.
    account.setBankReference(static_cast<int16_t>(medium().getBankConnections().count()));
}

} // namespace SecurityApi
