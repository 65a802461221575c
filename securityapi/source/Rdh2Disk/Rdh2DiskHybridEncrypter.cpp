/*
 * Supplies new random message keys to the shared encrypter, in the length that
 * Rdh2DiskHybridDecrypter expects back.
 */
#include "Rdh2Disk/Rdh2DiskHybridEncrypter.h"

namespace SecurityApi {

Rdh2DiskHybridEncrypter::Rdh2DiskHybridEncrypter(Rdh2Disk* medium) : RdhDiskHybridEncrypter(medium)
{
}

Rdh2DiskHybridEncrypter::~Rdh2DiskHybridEncrypter() = default;

ByteArray Rdh2DiskHybridEncrypter::makeMessageKey()
{
    return randomKey(16);
}

} // namespace SecurityApi
