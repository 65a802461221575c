/*
 * Makes random message keys whose length follows the kind, with makeMessageKey fixed to kind 1,
 * and leaves the rest to the shared encrypter template.
 */
#include "Rdh10Disk/Rdh10DiskHybridEncrypter.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Rdh10Disk/Rdh10DiskHybridEncrypter"};
}

Rdh10DiskHybridEncrypter::Rdh10DiskHybridEncrypter(Rdh10Disk* medium)
    : RdhDiskHybridEncrypter(medium)
{
}

Rdh10DiskHybridEncrypter::~Rdh10DiskHybridEncrypter() = default;

ByteArray Rdh10DiskHybridEncrypter::generateMessageKey(int32_t kind)
{
    switch (kind) {
    case 1:
        return randomKey(16);
    case 0:
        return randomKey(32);
    // Stricter than the decrypter's length rule, which maps an unknown kind to 16 bytes: here it
    // is refused before a key is made.
    default:
        raise<ParameterException>(kSource, MessageId::FunctionNotSupportedMedium);
    }
}

ByteArray Rdh10DiskHybridEncrypter::makeMessageKey()
{
    return generateMessageKey(1);
}

} // namespace SecurityApi
