/*
 * Maps bank accesses to numbered slots on the card and keeps three places in step for each slot:
 * the bank record, the customer ids and the key descriptors. Reading gathers a slot's record and
 * ids into an account. Writing checks the whole account first, then stores the ids, then the
 * record. Customer ids come from one pool shared by all slots, so the room left for a slot depends
 * on the others. An account needs its bank reference set before its keys can be derived, which
 * fixes the order of steps when a bank is added.
 */
#include "BdbCard/BdbCardBankManager.h"

#include "BdbCard/BdbCard.h"
#include "BdbCard/BdbCardDF_BANKING.h"
#include "BdbCard/BdbCardDF_BANKING_EF_BNK.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KD_ID.h"
#include "BdbCard/BdbCardDF_BANKING_EF_KEY_LOG.h"
#include "BdbCard/BdbCardKeyGenerator.h"
#include "BdbCard/BdbCardKeyManager.h"
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"

#include <algorithm>
#include <string>
#include <vector>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/BdbCard/BdbCardBankManager"};
constexpr unsigned char kEmpty = 0x08;
constexpr unsigned char kKindSigning = 'S';
constexpr unsigned char kKindCipher = 'V';
constexpr uint32_t kKeyNameLength = 30;

// Passes the size explicitly, so the field needs no terminator and zero bytes inside it are kept.
std::string textOf(const ByteArray& field)
{
    return std::string(reinterpret_cast<const char*>(field.get()), field.size());
}

std::vector<ByteArray> idsOf(const BankingAccount& account)
{
    std::vector<ByteArray> ids;
    for (const std::string& id : account.getCustomerIds()) {
        ids.emplace_back(id);
    }
    return ids;
}

// Reads the descriptor, changes number and version and writes it back, so that status and kind
// survive.
void setDescriptorInfo(BdbCard* card, const HeapObjectPtr<KeyIdentifier>& key, const KeyInfo& info)
{
    const unsigned char number = BdbCardKeyManager::getKeyNumber(key);
    BdbCardDF_BANKING_EF_KEY_LOG* keyLog = card->getDF_BANKING()->getEF_KEY_LOG();
    BdbCardKeyDescriptor descriptor = keyLog->readKeyDescriptor(number);
    // Both values are cut to 16 bits here, so the caller must pass ones that fit.
    descriptor.setNumber(static_cast<uint16_t>(info.getKeyNumber()));
    descriptor.setVersion(static_cast<uint16_t>(info.getKeyVersion()));
    keyLog->writeKeyDescriptor(number, descriptor);
}

} // namespace

BdbCardBankManager::BdbCardBankManager(BdbCard* card, bool generateKeys)
    : BankManager(card), card_(card), generateKeys_(generateKeys)
{
}

BdbCardBankManager::~BdbCardBankManager() = default;

int32_t BdbCardBankManager::getBankCount()
{
    return card_->getMaxBankCount();
}

// Counts empty slots too. A loop up to this number has to expect BankNotFoundException from some
// positions.
int32_t BdbCardBankManager::getUsedBankCount()
{
    return getBankCount();
}

int32_t BdbCardBankManager::getMaxCustomerIdCount()
{
    return card_->getDF_BANKING()->getEF_KD_ID()->getCapacity();
}

// No fixed share per bank: one bank may take the whole pool if the others leave it free.
int32_t BdbCardBankManager::getMaxCustomerIdsPerBank()
{
    return getMaxCustomerIdCount();
}

// The position is the slot number and comes back as the account's bank reference.
BankingAccount BdbCardBankManager::readEntry(int32_t position)
{
    const auto record = static_cast<uint16_t>(position);
    BdbCardDF_BANKING_EF_BNK* bnk = card_->getDF_BANKING()->getEF_BNK();
    const ByteArray country = bnk->getCountryCode(record);
    // A slot is in use when its country code starts with an ASCII digit: "280" passes, while a
    // record reset to FF bytes fails the test and counts as empty.
    if (country.empty() || country.at(0) < '0' || country.at(0) > '9') {
        raise<BankNotFoundException>(kSource, MessageId::BankNotFoundMedium);
    }
    BankingAccount account;
    account.setCountryCode(textOf(country));
    account.setBankCode(textOf(bnk->getBankCode(record)));
    account.setUserId(textOf(bnk->getUserId(record)));
    account.setCommunicationService(bnk->getCommunicationService(record));
    account.setCommunicationAddress(textOf(bnk->getCommunicationAddress(record)));
    account.setCommunicationAddressAddOn(textOf(bnk->getCommunicationAddressAddOn(record)));
    account.setCustSysId(textOf(bnk->getCustSysId(record)));
    BdbCardDF_BANKING_EF_KD_ID* kdId = card_->getDF_BANKING()->getEF_KD_ID();
    const auto entry = static_cast<unsigned char>(record);
    const unsigned char count = kdId->getCustomerIdCount(entry);
    // Customer ids are indexed from 0 within the slot, whereas slots count from 1.
    for (unsigned char j = 0; j < count; ++j) {
        account.addCustomerId(textOf(kdId->getCustomerId(entry, j)));
    }
    account.setBankReference(static_cast<int16_t>(record));
    return account;
}

// Probes slots upwards and takes the first that reports no bank: with 1 and 3 in use it returns 2.
// Other exceptions, such as a card error, are not caught, so an unreadable slot is never taken for
// a free one.
int32_t BdbCardBankManager::findFreeBankReference()
{
    // Only slots whose keys the key log can name take a new bank: from slot
    // 6 on a slot's key numbers are other slots' keys.
    const int32_t slots = std::min(getBankCount(), BdbCardDF_BANKING_EF_KEY_LOG::kKeySlots);
    for (int32_t i = 1; i <= slots; ++i) {
        try {
            getBankingAccount(i);
        } catch (const BankNotFoundException&) {
            return i;
        }
    }
    raise<NoSpaceException>(kSource, MessageId::NoMoreFreeBankEntries);
}

// The caller works out freeCustomerIds, because an update may count the slot's own ids as free and
// a new entry may not.
BdbCardDF_BANKING_EF_BNK::Entry BdbCardBankManager::checkEntry(uint16_t bankReference,
                                                               const BankingAccount& account,
                                                               int32_t freeCustomerIds)
{
    // The slot must be one of the card's (387), and its record is kept
    // before any field is set.
    card_->getDF_BANKING()->getEF_BNK()->ensureLoaded(bankReference);
    if (account.getCustomerIdCount() > freeCustomerIds) {
        raise<NoSpaceException>(kSource, MessageId::NoMoreSpaceFurtherCustomerIDs);
    }
    for (const std::string& id : account.getCustomerIds()) {
        // 30 bytes pass, 31 are refused.
        if (id.size() > kCustomerIdLength) {
            raise<ParameterException>(kSource, MessageId::ValueTooLong);
        }
    }
    BdbCardDF_BANKING_EF_BNK::Entry values;
    values.countryCode = ByteArray(account.getCountryCode());
    values.bankCode = ByteArray(account.getBankCode());
    values.userId = ByteArray(account.getUserId());
    values.communicationService = account.getCommunicationService();
    values.communicationAddress = ByteArray(account.getCommunicationAddress());
    values.addOn = ByteArray(account.getCommunicationAddressAddOn());
    values.custSysId = ByteArray(account.getCustSysId());
    // The fitted values are returned, so writeEntry stores just what was checked.
    return BdbCardDF_BANKING_EF_BNK::fitEntry(values);
}

// With a capacity of 20 and 18 ids in use, two are free and an account with three is refused
// before any write. On an update the slot's old ids must be gone by now, or they would count as
// used.
void BdbCardBankManager::writeEntry(uint16_t bankReference, const BankingAccount& account)
{
    BdbCardDF_BANKING_EF_KD_ID* kdId = card_->getDF_BANKING()->getEF_KD_ID();
    const BdbCardDF_BANKING_EF_BNK::Entry fitted =
        checkEntry(bankReference, account, kdId->getCapacity() - kdId->getTotalCustomerIdCount());
    // The ids go in before the record, so a failure here leaves the bank record untouched.
    if (account.getCustomerIdCount() > 0) {
        kdId->addCustomerIds(static_cast<unsigned char>(bankReference), idsOf(account));
    }
    BdbCardDF_BANKING_EF_BNK* bnk = card_->getDF_BANKING()->getEF_BNK();
    // Sets the fields in the loaded record; the card gets them only with writeRecord.
    bnk->setEntry(bankReference, fitted);
    bnk->writeRecord(bankReference);
}

void BdbCardBankManager::addBankingAccount(BankingAccount& account)
{
    const auto reference = static_cast<uint16_t>(findFreeBankReference());
    writeEntry(reference, account);
    // Set only after the entry is written, so a refused account keeps its old reference, and
    // before the reset, which derives the key numbers from the account.
    account.setBankReference(static_cast<int16_t>(reference));
    resetKeyDescriptors(account);
    // Comes after the reset, which would otherwise put the new keys' descriptors back to empty.
    if (generateKeys_) {
        BdbCardKeyManager keys;
        BdbCardKeyGenerator generator(card_);
        generator.generateKeys(*keys.getDecryptionKey(account));
        generator.generateKeys(*keys.getSigningKey(account));
    }
}

// The slot is taken from the old account, not from the new one.
void BdbCardBankManager::updateBankingAccount(const BankingAccount& oldAccount,
                                              BankingAccount& newAccount)
{
    const uint16_t reference = oldAccount.getBankReference();
    const auto entry = static_cast<unsigned char>(reference);
    BdbCardDF_BANKING_EF_KD_ID* kdId = card_->getDF_BANKING()->getEF_KD_ID();
    // The slot's own ids make room for the new ones: the checks come before
    // they are deleted, so a refused update keeps them.
    checkEntry(reference, newAccount,
               kdId->getCapacity() - kdId->getTotalCustomerIdCount() +
                   kdId->getCustomerIdCount(entry));
    kdId->deleteCustomerIds(entry);
    writeEntry(reference, newAccount);
}

// The record goes first, then the ids and descriptors; all three are addressed through the
// account's bank reference.
void BdbCardBankManager::deleteBank(const BankingAccount& account)
{
    const uint16_t reference = account.getBankReference();
    card_->getDF_BANKING()->getEF_BNK()->deleteRecord(reference);
    card_->getDF_BANKING()->getEF_KD_ID()->deleteCustomerIds(static_cast<unsigned char>(reference));
    resetKeyDescriptors(account);
}

// One descriptor serves for all the writes; only its kind changes between the cipher pair and the
// signing pair. A variant-1 card gets three writes, the others four.
void BdbCardBankManager::resetKeyDescriptors(const BankingAccount& account)
{
    BdbCardKeyManager keys;
    BdbCardDF_BANKING_EF_KEY_LOG* keyLog = card_->getDF_BANKING()->getEF_KEY_LOG();
    BdbCardKeyDescriptor descriptor;
    descriptor.setStatus(kEmpty);
    descriptor.setKind(kKindCipher);
    // A variant-1 card's one user cipher key belongs to every slot.
    if (!card_->isVariant1()) {
        keyLog->writeKeyDescriptor(BdbCardKeyManager::getKeyNumber(keys.getDecryptionKey(account)),
                                   descriptor);
    }
    keyLog->writeKeyDescriptor(BdbCardKeyManager::getKeyNumber(keys.getEncryptionKey(account)),
                               descriptor);
    descriptor.setKind(kKindSigning);
    keyLog->writeKeyDescriptor(BdbCardKeyManager::getKeyNumber(keys.getVerifySignKey(account)),
                               descriptor);
    keyLog->writeKeyDescriptor(BdbCardKeyManager::getKeyNumber(keys.getSigningKey(account)),
                               descriptor);
}

// Changes only what the key log says about the two user keys, not the keys themselves. The last
// argument is ignored.
void BdbCardBankManager::updateInfoUserKey(const BankingAccount& account, const KeyInfo& signingKey,
                                           const KeyInfo& decryptionKey, const KeyInfo&)
{
    BdbCardKeyManager keys;
    setDescriptorInfo(card_, keys.getSigningKey(account), signingKey);
    setDescriptorInfo(card_, keys.getDecryptionKey(account), decryptionKey);
}

// Static, so a name can be checked without a card. 30 bytes pass, as does an empty name; 31 are
// refused.
void BdbCardBankManager::checkBankKeyName(const ByteArray& name)
{
    if (name.size() > kKeyNameLength) {
        raise<ParameterException>(kSource, MessageId::KeyNameLongerThanFieldBankUser);
    }
}

void BdbCardBankManager::setBankKeyName(const BankingAccount& account, const ByteArray& name)
{
    // Checked before the loaded record is changed, so a refused name leaves no trace in it.
    checkBankKeyName(name);
    const uint16_t reference = account.getBankReference();
    BdbCardDF_BANKING_EF_BNK* bnk = card_->getDF_BANKING()->getEF_BNK();
    bnk->setBankKeyName(reference, name);
    bnk->writeRecord(reference);
}

} // namespace SecurityApi
