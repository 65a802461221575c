/*
 * Translates the EBICS key type to the file's own, then lets the RDH-2 base class read the public
 * key.
 */
#include "Rdh2DiskEbics/Rdh2DiskEbicsPublicKeyStore.h"

namespace SecurityApi {

Rdh2DiskEbicsPublicKeyStore::Rdh2DiskEbicsPublicKeyStore(Rdh2DiskEbics* medium)
    : Rdh2DiskPublicKeyStore(medium)
{
}

Rdh2DiskEbicsPublicKeyStore::~Rdh2DiskEbicsPublicKeyStore() = default;

PublicKeyRSA Rdh2DiskEbicsPublicKeyStore::getKey(const KeyIdentifier& key)
{
    return Rdh2DiskPublicKeyStore::getKey(*Rdh2DiskEbics::toFileKey(key));
}

} // namespace SecurityApi
