/*
 * Fetches a stored key by its identifier in RSA public key form, and offers a check that throws
 * ParameterException unless the identifier's type is bank signature or bank encryption.
 */
#include "Common/PublicKeyStore.h"

#include "Common/KeyTypes.h"
#include "Common/Messages.h"
#include "Common/ParameterException.h"

namespace SecurityApi {

PublicKeyStore::~PublicKeyStore() = default;

RsaPublicKey PublicKeyStore::getRsaPublicKey(const KeyIdentifier& key) {
    return getKey(key).toRsaPublicKey();
}

void PublicKeyStore::requireBankKey(const KeyIdentifier& key) {
    const int32_t type = key.getKeyType();
    if (type != KeyType::BankSignature && type != KeyType::BankEncryption) {
        throw ParameterException(formatMessage(14), __LINE__,
                                 "../securityapi/source/Common/PublicKeyStore");
    }
}

} // namespace SecurityApi
