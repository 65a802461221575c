/*
 * Ties the shared key information manager to the RDH-2 medium, adding no behaviour.
 */
#include "Rdh2Disk/Rdh2DiskKeyInfoManager.h"

namespace SecurityApi {

Rdh2DiskKeyInfoManager::Rdh2DiskKeyInfoManager(Rdh2Disk* medium) : RdhDiskKeyInfoManager(medium) {}

Rdh2DiskKeyInfoManager::~Rdh2DiskKeyInfoManager() = default;

} // namespace SecurityApi
