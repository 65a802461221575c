/*
 * Gives the shared public key store its RDH-10 limits in bytes: 192 * 8 = 1536 bits and 512 * 8 =
 * 4096 bits.
 */
#include "Rdh10Disk/Rdh10DiskPublicKeyStore.h"

namespace SecurityApi {

Rdh10DiskPublicKeyStore::Rdh10DiskPublicKeyStore(Rdh10Disk* medium)
    : RdhDiskPublicKeyStore(medium, 192, 512, MessageId::KeyLengthNotValidRdh10)
{
}

Rdh10DiskPublicKeyStore::~Rdh10DiskPublicKeyStore() = default;

} // namespace SecurityApi
