/*
 * Translates the EBICS key type to the file's own through toFileKey and leaves the lookup to the
 * RDH-2 base class.
 */
#include "Rdh2DiskEbics/Rdh2DiskEbicsKeyInfoManager.h"

namespace SecurityApi {

Rdh2DiskEbicsKeyInfoManager::Rdh2DiskEbicsKeyInfoManager(Rdh2DiskEbics* medium)
    : Rdh2DiskKeyInfoManager(medium)
{
}

Rdh2DiskEbicsKeyInfoManager::~Rdh2DiskEbicsKeyInfoManager() = default;

KeyInfo Rdh2DiskEbicsKeyInfoManager::getKeyInfo(const KeyIdentifier& key)
{
    return Rdh2DiskKeyInfoManager::getKeyInfo(*Rdh2DiskEbics::toFileKey(key));
}

} // namespace SecurityApi
