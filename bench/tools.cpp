// Base64 and compression of the plug-in tools on inputs up to 20 MB (the
// size of large upload files), each beside its reference in the same run:
// OpenSSL's Base64 block coding, memcpy as the floor of any pass over the
// bytes, and a plain zlib call. The complexity fits show the growth with n.
#include "Core/Tools.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

constexpr int64_t kMiB = 1 << 20;

// Gives a benchmark its five input sizes and asks for a linear fit. The fit needs the n that
// finish() sets in each run.
void sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t mib : {1, 2, 5, 10, 20}) {
        b->Arg(mib * kMiB);
    }
    b->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

// The fixed seed gives the same bytes for the same n, so the plug-in's coder and its OpenSSL
// reference work on identical input.
std::string randomBytes(size_t n)
{
    std::mt19937_64 generator(42);
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

// Payment-file-like text: records of digits, names and blanks that compress
// about as well as real upload files.
std::string recordText(size_t n)
{
    static const char* const words[] = {
        "Mueller", "GmbH", "Rechnung", "EUR", "DE89370400440532013000",
        "Miete",   "Juni", "SEPA",     "KD",  "0000001250"};
    // Seeded alike for both compression benchmarks, so their ratios refer to the same text.
    std::mt19937 generator(7);
    std::string text;
    // The last word may run past n. The longest one has 22 characters and a separator follows, so
    // the text stays within n + 22 and never reallocates.
    text.reserve(n + 32);
    while (text.size() < n) {
        text += words[generator() % 10];
        text += generator() % 8 == 0 ? '\n' : ' ';
    }
    // Cuts the overshoot, possibly in the middle of a word, so that the size is exactly n.
    text.resize(n);
    return text;
}

// Base64 as a MIME mailer would hand it over: lines of 76 characters.
std::string wrappedBase64(size_t n)
{
    // 100 bytes encode to 136 characters, which become one line of 76 and one of 60; the last line
    // also ends in CR LF.
    const std::string plain = base64Encode(randomBytes(n));
    std::string wrapped;
    for (size_t i = 0; i < plain.size(); i += 76) {
        wrapped += plain.substr(i, 76);
        wrapped += "\r\n";
    }
    return wrapped;
}

// Here n is the length of the plain bytes, for the decoders too, so encoding and decoding rates
// compare directly although the decoders read about a third more. Call it after the timed loop,
// when the iteration count is final.
void finish(benchmark::State& state, size_t n)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.SetComplexityN(static_cast<int64_t>(n));
}

// The target is allocated once outside the loop, so the floor contains the copy alone.
void Memcpy(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string in = randomBytes(n);
    std::vector<char> out(n);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), n);
        benchmark::ClobberMemory();
    }
    finish(state, n);
}

void Base64Encode(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string in = randomBytes(n);
    for (auto _ : state) {
        std::string out = base64Encode(in);
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, n);
}

void Base64EncodeOpenSsl(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string in = randomBytes(n);
    // Four characters for every three bytes begun, plus the terminating NUL that EVP_EncodeBlock
    // writes: 1 MiB needs 349526 * 4 + 1 = 1398105. The buffer is reused, whereas base64Encode
    // returns a new string each time.
    std::string out((n + 2) / 3 * 4 + 1, '\0');
    for (auto _ : state) {
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(n));
        benchmark::ClobberMemory();
    }
    finish(state, n);
}

void Base64Decode(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string in = base64Encode(randomBytes(n));
    for (auto _ : state) {
        std::string out = base64Decode(in);
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, n);
}

// Decodes the same bytes as Base64Decode, so the difference between the two is the price of the
// line breaks.
void Base64DecodeLines(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string in = wrappedBase64(n);
    for (auto _ : state) {
        std::string out = base64Decode(in);
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, n);
}

// OpenSSL's block decoder takes no line breaks; it gets the unwrapped text.
void Base64DecodeOpenSsl(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string in = base64Encode(randomBytes(n));
    // EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero
    // bytes, so for 1 MiB it writes 1048578, two more than n. The output must have room for them.
    std::string out(in.size() / 4 * 3 + 3, '\0');
    for (auto _ : state) {
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(in.data()),
                        static_cast<int>(in.size()));
        benchmark::ClobberMemory();
    }
    finish(state, n);
}

void Compress(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const SecurityApi::ByteArray in(recordText(n));
    // Lives outside the loop because the ratio is taken from the last iteration's result.
    size_t packed = 0;
    for (auto _ : state) {
        const SecurityApi::ByteArray out = Tools::compress(in);
        packed = out.size();
        benchmark::DoNotOptimize(out.get());
    }
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(n);
    finish(state, n);
}

void CompressZlib(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string in = recordText(n);
    // compressBound is zlib's upper limit for n input bytes, so the output always fits.
    std::vector<Bytef> out(compressBound(n));
    uLongf packed = 0;
    for (auto _ : state) {
        // compress2 takes the room in the buffer through this variable and returns the packed
        // length in it. Without the reset, the next call would be offered only the previous
        // result's length.
        packed = out.size();
        compress2(out.data(), &packed, reinterpret_cast<const Bytef*>(in.data()), n,
                  Z_DEFAULT_COMPRESSION);
        benchmark::ClobberMemory();
    }
    // Packed size over plain size, so smaller is better; read it beside the time, since a faster
    // run may simply pack less.
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(n);
    finish(state, n);
}

} // namespace

// Memcpy and each reference run at the same five sizes as the plug-in's functions, so results can
// be compared size by size.
BENCHMARK(Memcpy)->Apply(sizes);
BENCHMARK(Base64Encode)->Apply(sizes);
BENCHMARK(Base64EncodeOpenSsl)->Apply(sizes);
BENCHMARK(Base64Decode)->Apply(sizes);
BENCHMARK(Base64DecodeLines)->Apply(sizes);
BENCHMARK(Base64DecodeOpenSsl)->Apply(sizes);
BENCHMARK(Compress)->Apply(sizes);
BENCHMARK(CompressZlib)->Apply(sizes);

BENCHMARK_MAIN();
