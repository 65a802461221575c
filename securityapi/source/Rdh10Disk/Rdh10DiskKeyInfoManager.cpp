/*
 * Ties the shared RDH key info template to the RDH-10 medium without overriding any of it.
 */
#include "Rdh10Disk/Rdh10DiskKeyInfoManager.h"

namespace SecurityApi {

Rdh10DiskKeyInfoManager::Rdh10DiskKeyInfoManager(Rdh10Disk* medium) : RdhDiskKeyInfoManager(medium)
{
}

Rdh10DiskKeyInfoManager::~Rdh10DiskKeyInfoManager() = default;

} // namespace SecurityApi
