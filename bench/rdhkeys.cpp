// Opening an RDH key file derives its two file keys at the file's iteration
// count (10000 for files written here). Both keys are prefixes of one PBKDF2
// stream, so deriving them together should cost one PBKDF2 run for the
// longer key, not two: compare with OpenSSL's own call for that length.
#include "RdhDisk/RdhKeyDerivation.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <algorithm>
#include <string_view>

using SecurityApi::ByteArray;
using SecurityApi::RdhKeyDerivation;

namespace {

constexpr uint32_t kIterations = 10000;

const ByteArray& password()
{
    static const ByteArray bytes{std::string_view("Pa55wort-fuer-die-Schluesseldatei")};
    return bytes;
}

const ByteArray& salt()
{
    static const ByteArray bytes(20, 0x5A);
    return bytes;
}

RdhKeyDerivation::Variant variantOf(const benchmark::State& state)
{
    return state.range(0) == 2 ? RdhKeyDerivation::Variant::Rdh2 : RdhKeyDerivation::Variant::Rdh10;
}

void bothFileKeys(benchmark::State& state)
{
    const RdhKeyDerivation derivation(variantOf(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(derivation.deriveKeys(password(), salt(), kIterations));
    }
}

void onePbkdf2ForTheLongerKey(benchmark::State& state)
{
    const RdhKeyDerivation derivation(variantOf(state));
    const EVP_MD* digest = state.range(0) == 2 ? EVP_sha1() : EVP_sha256();
    const int length =
        static_cast<int>(std::max(RdhKeyDerivation::kCipherKeyLength, derivation.getMacLength()));
    unsigned char key[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password().get()),
                          static_cast<int>(password().size()), salt().get(),
                          static_cast<int>(salt().size()), kIterations, digest, length, key);
        benchmark::DoNotOptimize(key);
    }
}

} // namespace

BENCHMARK(bothFileKeys)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(onePbkdf2ForTheLongerKey)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
