/*
 * Supplies the shared encrypter with random message keys of the RDH-1 length; makeMessageKey is
 * the step it replaces.
 */
#include "Rdh1Disk/Rdh1DiskHybridEncrypter.h"

namespace SecurityApi {

Rdh1DiskHybridEncrypter::Rdh1DiskHybridEncrypter(Rdh1Disk* medium) : RdhDiskHybridEncrypter(medium)
{
}

Rdh1DiskHybridEncrypter::~Rdh1DiskHybridEncrypter() = default;

ByteArray Rdh1DiskHybridEncrypter::makeMessageKey()
{
    return randomKey(kMessageKeyLength);
}

} // namespace SecurityApi
