#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace ZsTest {

// Where a PKCS#12 file names an iteration count.
enum class Pkcs12CountPlace {
    Mac,
    // The first encrypted content (PKCS#7 EncryptedData).
    EncryptedContent,
    // The first shrouded key bag of a plain data content.
    ShroudedKeyBag,
};

// The PKCS#12 file with the iteration count at that place set to `count`,
// made without deriving anything with the count, so that a file that would
// take hours to open is made at once. Its MAC is made again with `password`
// (and 2048 iterations) unless the MAC's own count is changed, which leaves
// the MAC as it was.
SecurityApi::ByteArray withIterationCount(const SecurityApi::ByteArray& file,
                                          Pkcs12CountPlace place, uint64_t count,
                                          const std::string& password);

} // namespace ZsTest
