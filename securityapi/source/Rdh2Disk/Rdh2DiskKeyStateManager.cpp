/*
 * Ties the shared key-state manager to the RDH-2 medium as "RDH2", without a RAH flag.
 */
#include "Rdh2Disk/Rdh2DiskKeyStateManager.h"

namespace SecurityApi {

Rdh2DiskKeyStateManager::Rdh2DiskKeyStateManager(Rdh2Disk* medium)
    : RdhDiskKeyStateManager(medium, "RDH2", false)
{
}

Rdh2DiskKeyStateManager::~Rdh2DiskKeyStateManager() = default;

} // namespace SecurityApi
