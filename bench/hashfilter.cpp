// The EBICS filtered SHA-256 (line breaks and end-of-file marks left out)
// against OpenSSL's plain SHA-256 over the same 100 MB of order data (lines
// of 80 bytes). The filter works through one 64 KiB buffer, so its extra
// memory is that buffer whatever the size of the data.
#include "Common/Crypto/HashFunctions.h"
#include "Common/Values/ByteArray.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

using SecurityApi::ByteArray;

namespace {

constexpr uint32_t kSize = 100u * 1000u * 1000u;

// Order data: lines of 78 printable characters ending in CR LF.
const ByteArray& orderData()
{
    static const ByteArray data = [] {
        ByteArray bytes(kSize, 0);
        unsigned char* p = bytes.get();
        for (uint32_t i = 0; i < kSize; ++i) {
            const uint32_t column = i % 80;
            p[i] = column == 78   ? 0x0D
                   : column == 79 ? 0x0A
                                  : static_cast<unsigned char>('A' + i % 26);
        }
        return bytes;
    }();
    return data;
}

void filteredSha256(benchmark::State& state)
{
    const ByteArray& data = orderData();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SecurityApi::sha256WithoutLineBreaks(data));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

void opensslSha256(benchmark::State& state)
{
    const ByteArray& data = orderData();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(data.get(), data.size(), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

} // namespace

BENCHMARK(opensslSha256)->Name("OpenSSL SHA-256 (reference)")->Unit(benchmark::kMillisecond);
BENCHMARK(filteredSha256)->Name("sha256WithoutLineBreaks")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
