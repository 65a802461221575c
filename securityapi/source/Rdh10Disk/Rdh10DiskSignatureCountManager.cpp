/*
 * Connects the shared RDH signature counter template to the RDH-10 medium and changes nothing in
 * it.
 */
#include "Rdh10Disk/Rdh10DiskSignatureCountManager.h"

namespace SecurityApi {

Rdh10DiskSignatureCountManager::Rdh10DiskSignatureCountManager(Rdh10Disk* medium)
    : RdhDiskSignatureCountManager(medium)
{
}

Rdh10DiskSignatureCountManager::~Rdh10DiskSignatureCountManager() = default;

} // namespace SecurityApi
