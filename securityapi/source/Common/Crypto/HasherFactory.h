#pragma once

#include "Common/Crypto/Hasher.h"
#include "Common/Objects/HeapObjectPtr.h"

#include <cstdint>

namespace SecurityApi {

class HasherFactory {
public:
    HasherFactory() = delete;

    // A new hasher for a hash algorithm id (0 SHA-1, 1 SHA-256,
    // 2 RIPEMD-160); NotSupportedException for any other id.
    static HeapObjectPtr<Hasher> createHasher(int32_t algorithm);
};

} // namespace SecurityApi
