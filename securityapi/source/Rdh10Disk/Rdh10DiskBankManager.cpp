/*
 * Passes the medium to the shared template, which does the work.
 */
#include "Rdh10Disk/Rdh10DiskBankManager.h"

namespace SecurityApi {

Rdh10DiskBankManager::Rdh10DiskBankManager(Rdh10Disk* medium) : RdhDiskBankManager(medium) {}

Rdh10DiskBankManager::~Rdh10DiskBankManager() = default;

} // namespace SecurityApi
