/*
 * Sets the RDH-2 limits of the shared public key store.
 */
#include "Rdh2Disk/Rdh2DiskPublicKeyStore.h"

namespace SecurityApi {

// The limits are in bytes: 128 * 8 = 1024 bits and 256 * 8 = 2048 bits.
Rdh2DiskPublicKeyStore::Rdh2DiskPublicKeyStore(Rdh2Disk* medium)
    : RdhDiskPublicKeyStore(medium, 128, 256, MessageId::KeyLengthNotValidRdh2)
{
}

Rdh2DiskPublicKeyStore::~Rdh2DiskPublicKeyStore() = default;

} // namespace SecurityApi
