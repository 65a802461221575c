/*
 * Answers queries for a key's version and number by branching on the key type. Bank keys are
 * looked up in the medium through the account in the identifier, user keys get a constant pair,
 * and the remaining types raise.
 */
#include "Pkcs12File/Pkcs12FileKeyInfoManager.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyTypes.h"
#include "Pkcs12File/Pkcs12File.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File/Pkcs12FileKeyInfoManager"};

} // namespace

Pkcs12FileKeyInfoManager::Pkcs12FileKeyInfoManager(Pkcs12File* medium) : medium_(medium) {}

Pkcs12FileKeyInfoManager::~Pkcs12FileKeyInfoManager() = default;

KeyInfo Pkcs12FileKeyInfoManager::getKeyInfo(const KeyIdentifier& key)
{
    switch (key.getKeyType()) {
    case KeyType::BankSignature:
    case KeyType::BankEncryption: {
        // The result is dereferenced untested, so getBankKeyOf has to raise, not return null, when
        // the bank or its key is missing.
        const HeapObjectPtr<Pkcs12FileBankKey> bankKey =
            medium_->getBankKeyOf(key.getBankingAccount(), key.getKeyType());
        return KeyInfo(bankKey->getKeyVersion(), bankKey->getKeyNumber());
    }
    case KeyType::UserSigning:
    case KeyType::UserDecryption:
    case KeyType::UserDigitalSigning:
        // No lookup happens here, so the answer is the same even while the medium's userKey is
        // still null.
        return KeyInfo(1, 1);
    default:
        raise<ParameterException>(kSource, MessageId::KeyTypeUnknown);
    }
}

} // namespace SecurityApi
