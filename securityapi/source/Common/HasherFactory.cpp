/*
 * Maps an algorithm number to a newly created hasher, returned as a counted pointer to the common
 * base type. Nothing is cached, so each call yields a separate object.
 */
#include "Common/HasherFactory.h"

#include "Common/NotSupportedException.h"
#include "Common/Ripemd160Hasher.h"
#include "Common/Sha1Hasher.h"
#include "Common/Sha256Hasher.h"

#include <string>

namespace SecurityApi {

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
        // An unknown number raises an error that quotes it instead of returning a null pointer, so
        // callers need no null check.
        throw NotSupportedException("SignHashalg '" + std::to_string(algorithm) +
                                        "' not supported.",
                                    __LINE__, "../securityapi/source/Common/HasherFactory");
    }
}

} // namespace SecurityApi
