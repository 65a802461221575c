// One sign run over 100 MB of order data: Base64 decoding, placeholder
// substitution, the EBICS filtered SHA-256, the signature and the Base64 of
// the filled data for the result, beside its reference in the same run:
// OpenSSL's Base64 decoding and SHA-256 of the same data. The counter
// "peak extra memory" is the largest amount of heap memory the run held on
// top of what was there before, as a multiple of the data's size.
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/InputParameters.h"
#include "Core/OutputParameters.h"
#include "Core/Tools.h"
#include "SecurityBox/BareSecurityBox.h"
#include "Signing/SignProcessor.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

using namespace ZeroradaRudazazUdozar;

namespace {

std::atomic<size_t> heapInUse{0};
std::atomic<size_t> heapPeak{0};

void* counted(void* block)
{
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    const size_t now = heapInUse += malloc_usable_size(block);
    size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void uncounted(void* block) noexcept
{
    if (block != nullptr) {
        heapInUse -= malloc_usable_size(block);
        std::free(block);
    }
}

constexpr size_t kSize = 100u * 1000u * 1000u;

// Order data: lines of 78 characters ending in CR LF, with a placeholder
// of the new signing key's modulus in every 1000th line.
const std::string& orderData()
{
    static const std::string data = [] {
        std::string text;
        text.reserve(kSize);
        const std::string placeholder = "${Base64NewUserSignKeyModulus}";
        for (size_t line = 0; text.size() + 80 <= kSize; ++line) {
            std::string row = line % 1000 == 0 ? placeholder : std::string();
            while (row.size() < 78) {
                row += static_cast<char>('A' + (line + row.size()) % 26);
            }
            text += row + "\r\n";
        }
        return text;
    }();
    return data;
}

const std::string& orderDataBase64()
{
    static const std::string text = Tools::base64Encode(orderData());
    return text;
}

void opensslDecodeAndSha256(benchmark::State& state)
{
    const std::string& text = orderDataBase64();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // Decoded data is fresh memory, as for the run.
        std::string decoded(text.size() / 4 * 3, '\0');
        const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
        EVP_Digest(decoded.data(), static_cast<size_t>(n), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(orderData().size()));
}

// The bare box with what the order-data run asks of a medium: a new
// signing key for the placeholder and real digital signatures.
class SigningBox : public ZsTest::BareSecurityBox {
public:
    SigningBox()
        : BareSecurityBox(SignatureKindAuthentication,
                          SecurityMethod(AuthSignatureType(AuthSignatureType::X002),
                                         DigitalSignatureType(DigitalSignatureType::A005))),
          key_(EVP_RSA_gen(2048))
    {
    }
    ~SigningBox() override { EVP_PKEY_free(key_); }

    PublicKeyRSA getNewPublicUserSignKey() override
    {
        return PublicKeyRSA(ByteArray(256, 0xC5), ByteArray::fromHex("010001"), 1, 1, "");
    }
    ByteArray signHashValueDigitally(const ByteArray& hashValue,
                                     const Optional<DigitalSignatureType>&) override
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key_, nullptr);
        ByteArray signature(static_cast<uint32_t>(EVP_PKEY_get_size(key_)), 0);
        size_t length = signature.size();
        EVP_PKEY_sign_init(context);
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
        EVP_PKEY_CTX_set_signature_md(context, EVP_sha256());
        EVP_PKEY_sign(context, signature.get(), &length, hashValue.get(), hashValue.size());
        EVP_PKEY_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY* key_;
};

void signOrderData(benchmark::State& state)
{
    const auto box = SecurityApi::makeHeapObject<SigningBox>();
    const auto input = SecurityApi::makeHeapObject<InputParameters>();
    input->set("OrderData1", orderDataBase64());
    double peakShare = 0;
    for (auto _ : state) {
        const size_t before = heapInUse.load();
        heapPeak = before;
        {
            const auto output = OutputParameters::create("", "bench", "1", "today");
            const auto signer = SignProcessor::makeDigSigningAdapter(box);
            SignProcessor::computeSignatureData(nullptr, input, output, box, signer);
            benchmark::DoNotOptimize(output->getOrderDataList());
        }
        const double share = double(heapPeak.load() - before) / double(orderData().size());
        peakShare = share > peakShare ? share : peakShare;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(orderData().size()));
    state.counters["peak extra memory (x data)"] = peakShare;
}

} // namespace

// Not inlined: the compiler would otherwise see free() meet memory from
// operator new in its callers.
[[gnu::noinline]] void* operator new(size_t size)
{
    return counted(std::malloc(size == 0 ? 1 : size));
}
[[gnu::noinline]] void* operator new[](size_t size)
{
    return counted(std::malloc(size == 0 ? 1 : size));
}
[[gnu::noinline]] void operator delete(void* block) noexcept
{
    uncounted(block);
}
[[gnu::noinline]] void operator delete[](void* block) noexcept
{
    uncounted(block);
}
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept
{
    uncounted(block);
}
[[gnu::noinline]] void operator delete[](void* block, size_t) noexcept
{
    uncounted(block);
}

BENCHMARK(opensslDecodeAndSha256)
    ->Name("OpenSSL Base64 decode + SHA-256 (reference)")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(signOrderData)
    ->Name("computeSignatureData, 100 MB order data")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
