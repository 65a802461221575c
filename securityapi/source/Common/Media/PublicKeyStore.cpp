/*
 * Holds what stores of public bank keys share: the conversion to the RSA form and the check of the
 * key type.
 */
#include "Common/Media/PublicKeyStore.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/PublicKeyStore"};
} // namespace

PublicKeyStore::~PublicKeyStore() = default;

RsaPublicKey PublicKeyStore::getRsaPublicKey(const KeyIdentifier& key)
{
    // Does no type check and keeps no result: each call fetches the key through the medium's
    // getKey and converts it anew.
    return getKey(key).toRsaPublicKey();
}

void PublicKeyStore::requireBankKey(const KeyIdentifier& key)
{
    const int32_t type = key.getKeyType();
    if (type != KeyType::BankSignature && type != KeyType::BankEncryption) {
        raise<ParameterException>(kSource, MessageId::OnlyPublicBankKeysCanAdded);
    }
}

} // namespace SecurityApi
