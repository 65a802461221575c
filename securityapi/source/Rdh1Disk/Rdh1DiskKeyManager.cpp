/*
 * Binds the shared RDH key manager template to Rdh1Disk and its name.
 */
#include "Rdh1Disk/Rdh1DiskKeyManager.h"

namespace SecurityApi {

Rdh1DiskKeyManager::Rdh1DiskKeyManager(Rdh1Disk* medium) : RdhDiskKeyManager(medium, "RDH1") {}

Rdh1DiskKeyManager::~Rdh1DiskKeyManager() = default;

} // namespace SecurityApi
