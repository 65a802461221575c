/*
 * Fixes the message key length for decryption at 16 bytes, leaving the rest to the shared
 * decrypter.
 */
#include "Rdh2Disk/Rdh2DiskHybridDecrypter.h"

namespace SecurityApi {

Rdh2DiskHybridDecrypter::Rdh2DiskHybridDecrypter(Rdh2Disk* medium) : RdhDiskHybridDecrypter(medium)
{
}

Rdh2DiskHybridDecrypter::~Rdh2DiskHybridDecrypter() = default;

uint32_t Rdh2DiskHybridDecrypter::messageKeyLength(int32_t) const
{
    // Must equal the length used in Rdh2DiskHybridEncrypter::makeMessageKey.
    return 16;
}

} // namespace SecurityApi
