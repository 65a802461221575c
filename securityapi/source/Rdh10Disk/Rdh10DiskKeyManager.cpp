/*
 * Hands the medium and the text "Rdh10" to the shared key manager template and overrides nothing.
 */
#include "Rdh10Disk/Rdh10DiskKeyManager.h"

namespace SecurityApi {

Rdh10DiskKeyManager::Rdh10DiskKeyManager(Rdh10Disk* medium) : RdhDiskKeyManager(medium, "Rdh10") {}

Rdh10DiskKeyManager::~Rdh10DiskKeyManager() = default;

} // namespace SecurityApi
