/*
 * Ties the shared key manager to the RDH-2 medium under the name "RDH2".
 */
#include "Rdh2Disk/Rdh2DiskKeyManager.h"

namespace SecurityApi {

Rdh2DiskKeyManager::Rdh2DiskKeyManager(Rdh2Disk* medium) : RdhDiskKeyManager(medium, "RDH2") {}

Rdh2DiskKeyManager::~Rdh2DiskKeyManager() = default;

} // namespace SecurityApi
