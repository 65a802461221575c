/*
 * Answers a request for a key's version and number from the medium's current fields, so the result
 * follows what the medium holds at the time of the call. Bank key types are looked up through the
 * account in the identifier; for the four user key types the account plays no part. Nothing is
 * cached here.
 */
#include "Pkcs12File2/Pkcs12File2KeyInfoManager.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyTypes.h"
#include "Pkcs12File2/Pkcs12File2.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2KeyInfoManager"};

} // namespace

// Keeps a plain pointer without taking ownership, so the medium must outlive this object.
Pkcs12File2KeyInfoManager::Pkcs12File2KeyInfoManager(Pkcs12File2* medium) : medium_(medium) {}

Pkcs12File2KeyInfoManager::~Pkcs12File2KeyInfoManager() = default;

KeyInfo Pkcs12File2KeyInfoManager::getKeyInfo(const KeyIdentifier& key)
{
    switch (key.getKeyType()) {
    case KeyType::BankSignature:
    case KeyType::BankEncryption: {
        const HeapObjectPtr<Pkcs12FileBankKey> bankKey =
            medium_->getBankKeyOf(key.getBankingAccount(), key.getKeyType());
        // KeyInfo takes the version first and then the number, here and in the cases below.
        return KeyInfo(bankKey->getKeyVersion(), bankKey->getKeyNumber());
    }
    case KeyType::UserSigning:
        return KeyInfo(medium_->authKeyVersion, medium_->authKeyNumber);
    case KeyType::UserDigitalSigning:
        return KeyInfo(medium_->digKeyVersion, medium_->digKeyNumber);
    case KeyType::UserSigningBuffer:
        return KeyInfo(medium_->newAuthKeyVersion, medium_->newAuthKeyNumber);
    case KeyType::UserDigitalSigningBuffer:
        return KeyInfo(medium_->newDigKeyVersion, medium_->newDigKeyNumber);
    default:
        raise<ParameterException>(kSource, MessageId::KeyTypeUnknown);
    }
}

} // namespace SecurityApi
