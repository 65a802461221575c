/*
 * Ties the shared signature counter to the RDH-2 medium, adding no behaviour of its own.
 */
#include "Rdh2Disk/Rdh2DiskSignatureCountManager.h"

namespace SecurityApi {

Rdh2DiskSignatureCountManager::Rdh2DiskSignatureCountManager(Rdh2Disk* medium)
    : RdhDiskSignatureCountManager(medium)
{
}

Rdh2DiskSignatureCountManager::~Rdh2DiskSignatureCountManager() = default;

} // namespace SecurityApi
