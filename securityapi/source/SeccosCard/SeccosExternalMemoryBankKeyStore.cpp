/*
 * Holds bank public keys in a map whose lookup text combines bank access, key type and card
 * medium. Adding, fetching and testing a key all go through keyText, so the three agree on what
 * counts as the same key. The card supplies the medium id on each call, so it must have been read
 * before the store is first used.
 */
#include "SeccosCard/SeccosExternalMemoryBankKeyStore.h"

#include "Common/Exceptions/BankKeysNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "SeccosCard/SeccosCard.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SeccosExternalMemoryBankKeyStore"};
constexpr int32_t kBankSigningKey = 1;
constexpr int32_t kBankCipherKey = 2;

} // namespace

SeccosExternalMemoryBankKeyStore::SeccosExternalMemoryBankKeyStore(SeccosCard* card) : card_(card)
{
}

SeccosExternalMemoryBankKeyStore::~SeccosExternalMemoryBankKeyStore() = default;

std::string SeccosExternalMemoryBankKeyStore::keyText(const KeyIdentifier& key,
                                                      MessageId wrongType) const
{
    const int32_t type = key.getKeyType();
    // Checked before the card is asked, so a wrong type gives ParameterException even when no
    // medium id has been read.
    if (type != kBankSigningKey && type != kBankCipherKey) {
        raise<ParameterException>(kSource, wrongType);
    }
    const BankingAccount account = key.getBankingAccount();
    return account.getCountryCode() + "_" + account.getBankCode() + "_" + account.getUserId() +
           (type == kBankSigningKey ? "_S_" : "_V_") + card_->getMediaId().toHexString();
}

PublicKeyRSA SeccosExternalMemoryBankKeyStore::getBankKey(const KeyIdentifier& key)
{
    const auto found = keys_.find(keyText(key, MessageId::OnlyPublicBankKeysCanRetrieved));
    if (found == keys_.end()) {
        raise<BankKeysNotFoundException>(kSource, MessageId::BankKeysMissing);
    }
    return found->second;
}

void SeccosExternalMemoryBankKeyStore::addBankKey(const KeyIdentifier& key,
                                                  const PublicKeyRSA& publicKey)
{
    const std::string text = keyText(key, MessageId::OnlyPublicBankKeysCanAdded);
    // emplace leaves an existing entry as it is, so the old key has to go first for the new one to
    // take its place.
    keys_.erase(text);
    keys_.emplace(text, publicKey);
}

bool SeccosExternalMemoryBankKeyStore::hasBankKey(const KeyIdentifier& key)
{
    // A key type other than 1 or 2 raises here too instead of giving false.
    return keys_.count(keyText(key, MessageId::OnlyPublicBankKeysCanRetrieved)) != 0;
}

} // namespace SecurityApi
