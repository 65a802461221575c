/*
 * Hands out the card's own public key in RsaPublicKey form and refuses both methods that deal in
 * PublicKeyRSA. Nothing is cached here: an accepted request goes to the card object.
 */
#include "DbSignCard/DbSignPublicKeyStore.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyTypes.h"
#include "DbSignCard/DbSignCard.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/DbSignCard/DbSignPublicKeyStore"};

} // namespace

DbSignPublicKeyStore::~DbSignPublicKeyStore() = default;

PublicKeyRSA DbSignPublicKeyStore::getKey(const KeyIdentifier&)
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNamedNotSupportedMedium, "getKey");
}

RsaPublicKey DbSignPublicKeyStore::getRsaPublicKey(const KeyIdentifier& key)
{
    if (key.getKeyType() != KeyType::UserSigning) {
        raise<ParameterException>(kSource, MessageId::InvalidKeyTypePassed);
    }
    // true lets a missing key pair be generated, so the type check must come first.
    return card_->getPublicKey(true);
}

void DbSignPublicKeyStore::setKey(const KeyIdentifier&, const PublicKeyRSA&)
{
    raise<NotSupportedException>(kSource, MessageId::FunctionNamedNotSupportedMedium, "setKey");
}

} // namespace SecurityApi
