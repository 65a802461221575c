/*
 * Builds a user's public key from the key held in one of the medium's stores. The key type picks a
 * store index, and that one index yields the key, its number and version and the name suffix, so
 * the parts belong together.
 */
#include "Pkcs12File2/Pkcs12File2PublicKeyStore.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Pkcs12File2/Pkcs12File2.h"

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Pkcs12File2/Pkcs12File2PublicKeyStore"};

} // namespace

Pkcs12File2PublicKeyStore::Pkcs12File2PublicKeyStore(Pkcs12File2* medium)
    : Pkcs12FilePublicKeyStore(medium), medium_(medium)
{
}

Pkcs12File2PublicKeyStore::~Pkcs12File2PublicKeyStore() = default;

PublicKeyRSA Pkcs12File2PublicKeyStore::getUserKey(const KeyIdentifier& key)
{
    // Comes first, since a key type without a store raises here, with kSource as the reported
    // origin.
    const int32_t index = Pkcs12File2::storeOfKeyType(key.getKeyType(), kSource);
    const Pkcs12File2::StoreRef store = medium_->store(index);
    return PublicKeyRSA(store.key.getModulus(), store.key.getExponent(),
                        static_cast<uint16_t>(store.number), static_cast<uint16_t>(store.version),
                        medium_->issuerName + Pkcs12File2::storeSuffix(index));
}

} // namespace SecurityApi
