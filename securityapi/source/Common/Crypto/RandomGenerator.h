#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// Random bytes from OpenSSL's generator, the random source of the system.
class RandomGenerator {
public:
    RandomGenerator() = delete;

    // count random bytes. A non-empty seed is mixed into the generator
    // first; it adds to OpenSSL's own entropy and never replaces it.
    // RandomGeneratorException 385 when the generator fails.
    static ByteArray getRandomBytes(uint16_t count, const ByteArray& seed);
    // getRandomBytes with the seed of makeRandomSeed mixed in.
    static ByteArray getSeededRandomBytes(uint16_t count);
};

// 20 bytes of extra seed: SHA-1 of the text formatRandomSeedText makes from
// the local time and a high-resolution counter.
ByteArray makeRandomSeed();

// Hour, minute and second, each as a decimal number right-aligned in a field
// of two, followed by the counter's low 32 bits as a signed decimal number.
std::string formatRandomSeedText(int hour, int minute, int second, int32_t counterLow);

} // namespace SecurityApi
