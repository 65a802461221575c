/*
 * Turns an algorithm number into a new counted hasher, with one concrete class per known id.
 */
#include "Common/Crypto/HasherFactory.h"

#include "Common/Crypto/Ripemd160Hasher.h"
#include "Common/Crypto/Sha1Hasher.h"
#include "Common/Crypto/Sha256Hasher.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/Raise.h"

#include <string>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/HasherFactory"};
} // namespace

HeapObjectPtr<Hasher> HasherFactory::createHasher(int32_t algorithm)
{
    switch (algorithm) {
    case HashAlgorithmSha1:
        return makeHeapObject<Sha1Hasher>();
    case HashAlgorithmSha256:
        return makeHeapObject<Sha256Hasher>();
    case HashAlgorithmRipemd160:
        return makeHeapObject<Ripemd160Hasher>();
    default:
        // The parameter is a plain int32_t, so numbers outside the enum can arrive here; the
        // message carries the number, so 3 gives "SignHashalg '3' not supported."
        raise<NotSupportedException>(kSource, "SignHashalg '" + std::to_string(algorithm) +
                                                  "' not supported.");
    }
}

} // namespace SecurityApi
