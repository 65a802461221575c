/*
 * Draws random bytes from OpenSSL, optionally after stirring in a seed. The seeded variant hashes
 * the local time and a monotonic counter into 20 bytes and passes them on to getRandomBytes.
 */
#include "Common/Crypto/RandomGenerator.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/RandomGeneratorException.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <cstdio>
#include <ctime>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/RandomGenerator"};
} // namespace

ByteArray RandomGenerator::getRandomBytes(uint16_t count, const ByteArray& seed)
{
    if (!seed.empty()) {
        RAND_seed(seed.get(), static_cast<int>(seed.size()));
    }
    ByteArray result(count, 0);
    // A count of 0 returns an empty array without calling the generator, though a seed has been
    // mixed in by then.
    if (count > 0 && RAND_bytes(result.get(), count) != 1) {
        ERR_clear_error();
        raise<RandomGeneratorException>(kSource, MessageId::RandomGeneratorError);
    }
    return result;
}

ByteArray RandomGenerator::getSeededRandomBytes(uint16_t count)
{
    return getRandomBytes(count, makeRandomSeed());
}

std::string formatRandomSeedText(int hour, int minute, int second, int32_t counterLow)
{
    // Four ints of at most 11 characters and the final null need 45 bytes. 9, 5, 7 and -12 give "
    // 9 5 7-12".
    char text[48];
    std::snprintf(text, sizeof text, "%2d%2d%2d%d", hour, minute, second, counterLow);
    return text;
}

ByteArray makeRandomSeed()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    timespec counter{};
    clock_gettime(CLOCK_MONOTONIC, &counter);
    const uint64_t ticks = uint64_t(counter.tv_sec) * 1000000000u + uint64_t(counter.tv_nsec);
    // Keeps the low 32 bits, which can turn negative: 3 s is 3000000000 ns and becomes
    // -1294967296.
    const auto low = static_cast<int32_t>(static_cast<uint32_t>(ticks));
    return sha1(ByteArray(formatRandomSeedText(local.tm_hour, local.tm_min, local.tm_sec, low)));
}

} // namespace SecurityApi
