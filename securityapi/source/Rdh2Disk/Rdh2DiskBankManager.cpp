/*
 * Ties the shared bank manager to the RDH-2 medium, adding no behaviour.
 */
#include "Rdh2Disk/Rdh2DiskBankManager.h"

namespace SecurityApi {

Rdh2DiskBankManager::Rdh2DiskBankManager(Rdh2Disk* medium) : RdhDiskBankManager(medium) {}

Rdh2DiskBankManager::~Rdh2DiskBankManager() = default;

} // namespace SecurityApi
