/*
 * Binds the shared RDH decrypter template to the RDH-10 medium and supplies the message key
 * length, which depends only on the kind.
 */
#include "Rdh10Disk/Rdh10DiskHybridDecrypter.h"

namespace SecurityApi {

Rdh10DiskHybridDecrypter::Rdh10DiskHybridDecrypter(Rdh10Disk* medium)
    : RdhDiskHybridDecrypter(medium)
{
}

Rdh10DiskHybridDecrypter::~Rdh10DiskHybridDecrypter() = default;

uint32_t Rdh10DiskHybridDecrypter::messageKeyLength(int32_t kind) const
{
    // An unknown kind is not refused here; it gets 16 like kind 1.
    return kind == 0 ? 32 : 16;
}

} // namespace SecurityApi
