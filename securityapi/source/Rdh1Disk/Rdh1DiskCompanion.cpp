/*
 * Finds the user key ring whose keys are not yet in use by comparing ring numbers.
 */
#include "Rdh1Disk/Rdh1DiskCompanion.h"

#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/Raise.h"

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskCompanion"};
}

Rdh1DiskFileUserKeyRing
Rdh1DiskCompanion::bufferedRing(const Rdh1DiskFileBankConnection& connection) const
{
    const uint16_t inUse = numberOf(ringInUse(connection));
    Rdh1DiskFileUserKeyRing newest = newestRing();
    // With the access on ring 2, a newest ring 3 is returned; if the newest is also 2, nothing is
    // buffered and the call raises.
    if (inUse >= numberOf(newest)) {
        raise<KeyNotFoundException>(kSource, MessageId::ThereNoBufferedKeyActualKeyAlready);
    }
    return newest;
}

} // namespace SecurityApi
