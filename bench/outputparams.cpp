// The result body of a run that carries one large Base64 field (a PKCS#12
// upload or a long signature list, up to 50 MB): urlEncode of the field and
// the whole url-encoded and multipart bodies, each beside a plain copy of
// the same bytes (std::string copy and memcpy) in the same run. The
// complexity fits show that both stay linear in the field size.
#include "Core/OutputParameters.h"
#include "Core/Tools.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

constexpr int64_t kMB = 1000 * 1000;

void sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t mb : {5, 20, 50}) {
        b->Arg(mb * kMB);
    }
    b->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

// n characters of Base64 over random bytes: about one in 32 characters is a
// "+" or "/" that the encoder turns into three.
std::string base64Field(size_t n)
{
    std::mt19937_64 generator(42);
    std::string bytes(n / 4 * 3 + 3, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    std::string text = base64Encode(bytes);
    text.resize(n);
    return text;
}

void finish(benchmark::State& state, size_t n)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.SetComplexityN(static_cast<int64_t>(n));
}

void CopyString(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string in = base64Field(n);
    for (auto _ : state) {
        std::string out = in;
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, n);
}

void Memcpy(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string in = base64Field(n);
    std::vector<char> out(n);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), n);
        benchmark::ClobberMemory();
    }
    finish(state, n);
}

void UrlEncode(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string in = base64Field(n);
    size_t encoded = 0;
    for (auto _ : state) {
        std::string out = OutputParameters::urlEncode(in);
        encoded = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["growth"] = static_cast<double>(encoded) / static_cast<double>(n);
    finish(state, n);
}

SecurityApi::HeapObjectPtr<OutputParameters> resultWithField(size_t n)
{
    auto output = OutputParameters::create("session=abc&page=2", "NativeMessagingHost", "3.1.19.0",
                                           "2024-04-11 16:57:25");
    (*output)[OutputField::SignatureValue] = base64Field(n);
    (*output)[OutputField::UserID] = "anna";
    return output;
}

void BuildUrlEncodedBody(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const auto output = resultWithField(n);
    for (auto _ : state) {
        PostResponse response = output->buildResponse(false);
        benchmark::DoNotOptimize(response.body.data());
    }
    finish(state, n);
}

// The same field beside a small upload: the body becomes multipart and the
// boundary is searched for in the whole content.
void BuildMultipartBody(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    const auto output = resultWithField(n);
    output->setUploadFile(SecurityApi::ByteArray(std::string(4096, 'x')), "file.xml",
                          "2024-04-11 16:57:25");
    for (auto _ : state) {
        PostResponse response = output->buildResponse(false);
        benchmark::DoNotOptimize(response.body.data());
    }
    finish(state, n);
}

} // namespace

BENCHMARK(CopyString)->Apply(sizes);
BENCHMARK(Memcpy)->Apply(sizes);
BENCHMARK(UrlEncode)->Apply(sizes);
BENCHMARK(BuildUrlEncodedBody)->Apply(sizes);
BENCHMARK(BuildMultipartBody)->Apply(sizes);

BENCHMARK_MAIN();
