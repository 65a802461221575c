/*
 * Sets up the shared key state template with the medium, the text "Rdh10" and a flag of true.
 */
#include "Rdh10Disk/Rdh10DiskKeyStateManager.h"

namespace SecurityApi {

Rdh10DiskKeyStateManager::Rdh10DiskKeyStateManager(Rdh10Disk* medium)
    : RdhDiskKeyStateManager(medium, "Rdh10", true)
{
}

Rdh10DiskKeyStateManager::~Rdh10DiskKeyStateManager() = default;

} // namespace SecurityApi
