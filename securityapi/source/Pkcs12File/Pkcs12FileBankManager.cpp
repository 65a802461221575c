/*
 * Presents the medium's list of bank connections as numbered bank entries. An entry's number is
 * its list position plus one, and a deleted connection leaves an empty slot, so numbers already
 * handed out stay valid. Adding, updating and deleting change the list in memory first and then
 * save the whole medium. The object keeps no list of its own and works on the medium through a
 * pointer it does not own.
 */
#include "Pkcs12File/Pkcs12FileBankManager.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/BankingAccount.h"
#include "Pkcs12File/Pkcs12File.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12FileBankManager"};
constexpr int32_t kMaxCustomerIdsPerBank = 1;
constexpr int32_t kMediumLimit = 60;

ByteArray bytesOf(const std::string& text)
{
    return ByteArray(text);
}

} // namespace

Pkcs12FileBankManager::Pkcs12FileBankManager(Pkcs12File* medium)
    : BankManager(medium), medium_(medium)
{
}

Pkcs12FileBankManager::~Pkcs12FileBankManager() = default;

int32_t Pkcs12FileBankManager::getBankCount()
{
    // Counts empty slots too: three connections, one of them deleted, give 4. The highest number
    // readEntry accepts is still 3.
    return medium_->bankConnections.count() + 1;
}

int32_t Pkcs12FileBankManager::getUsedBankCount()
{
    return getBankCount();
}

int32_t Pkcs12FileBankManager::getMaxCustomerIdCount()
{
    return getBankCount();
}

int32_t Pkcs12FileBankManager::getMaxCustomerIdsPerBank()
{
    return kMaxCustomerIdsPerBank;
}

int32_t Pkcs12FileBankManager::getMediumLimit()
{
    return kMediumLimit;
}

BankingAccount Pkcs12FileBankManager::readEntry(int32_t position)
{
    const auto number = static_cast<uint8_t>(position);
    // Numbers start at 1. Zero must be refused here, because the lookup below subtracts one.
    if (number == 0 || number > medium_->bankConnections.count()) {
        raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
    }
    BankingAccount account;
    // The fields are blanked first, so an empty slot yields an account with nothing but its bank
    // reference. Bank name and communication data stay blank for a present connection as well, as
    // it does not hold them.
    account.setBankCode("");
    account.setCountryCode("");
    account.setUserId("");
    account.setBankName("");
    account.setCommunicationAddress("");
    account.setCommunicationAddressAddOn("");
    account.setCustSysId("");
    account.setCommunicationService(0);
    account.setBankReference(number);
    const HeapObjectPtr<Pkcs12FileBankConnection>& connection =
        medium_->bankConnections.at(static_cast<uint16_t>(number - 1));
    if (connection) {
        account.setBankCode(connection->getBankCode().toStdString());
        account.setCountryCode(connection->getCountryCode().toStdString());
        account.setUserId(connection->getUserId().toStdString());
    }
    return account;
}

void Pkcs12FileBankManager::updateBankingAccount(const BankingAccount& oldAccount,
                                                 BankingAccount& newAccount)
{
    const HeapObjectPtr<Pkcs12FileBankConnection> connection =
        medium_->getBankConnection(oldAccount);
    // Each of these setters also changes the connection's keys and marks them modified, so all
    // three must run before the save.
    connection->setCountryCode(bytesOf(newAccount.getCountryCode()));
    connection->setBankCode(bytesOf(newAccount.getBankCode()));
    connection->setUserId(bytesOf(newAccount.getUserId()));
    medium_->save();
    // The entry keeps its place in the list, so the new account takes over the old number,
    // whatever reference it came with.
    newAccount.setBankReference(static_cast<int16_t>(oldAccount.getBankReference()));
}

void Pkcs12FileBankManager::addBankingAccount(BankingAccount& account)
{
    medium_->bankConnections.append(makeHeapObject<Pkcs12FileBankConnection>(
        bytesOf(account.getCountryCode()), bytesOf(account.getBankCode()),
        bytesOf(account.getUserId())));
    medium_->save();
    // Deleted entries keep their positions, so the new one is the last.
    account.setBankReference(static_cast<int16_t>(medium_->bankConnections.count()));
}

void Pkcs12FileBankManager::deleteBank(const BankingAccount& account)
{
    const uint16_t reference = account.getBankReference();
    // Without the test for 0, the position below would wrap to 65535.
    if (reference == 0 || reference > medium_->bankConnections.count()) {
        raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
    }
    // The slot is overwritten, not removed. Deleting entry 2 of 3 clears position 1, and entry 3
    // is still found at position 2.
    medium_->bankConnections.store(static_cast<uint16_t>(reference - 1), nullptr);
    medium_->save();
}

} // namespace SecurityApi
