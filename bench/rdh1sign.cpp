// RDH-1 signing with the key in use (ISO/IEC 9796-1, RIPEMD-160, 768-bit
// key) on a file with three bank accesses: each signature raises the ring's
// counter and replaces the file once. The reference, measured in the same
// run, is what a signature cannot do without: one rewrite of that file
// (Rdh1Disk::writeFile) plus one raw RSA-768 private-key operation by
// OpenSSL. A signature should take at most 1.2 times the reference; the
// counter "ratio" reports it.
#include "Common/Crypto/HashFunctions.h"
#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Media/Signer.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/MediaCodes.h"
#include "Rdh1Disk/Rdh1Disk.h"
#include "Rdh1Disk/Rdh1DiskFactory.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnection.h"
#include "Rdh1Disk/Rdh1DiskFileBankKey.h"
#include "Rdh1Disk/Rdh1DiskFileLayout.h"
#include "Rdh1Disk/Rdh1DiskFileTimestamp.h"
#include "Rdh1Disk/Rdh1DiskFileUserKeyRing.h"
#include "Rdh1Disk/Rdh1Protection.h"
#include "RdhDisk/RsaPrivateKey.h"

#include "BenchTempFolder.h"
#include "OpensslRsaKey.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace SecurityApi;

namespace {

using RsaBench::opensslKeyOf;
using RsaBench::PkeyPtr;

// Counted in bytes: it sizes the generated keys and also both blocks of the raw operation, so key
// and buffers change together.
constexpr uint16_t kKeyLength = 96; // 768 bits
// Used by both loops of an iteration, so the quotient of their times compares one signature with
// one reference step.
constexpr int kSignatures = 1000;
constexpr int kAccesses = 3;
constexpr std::string_view kPassword = "Pa55wort-fuer-RDH1.";
constexpr std::string_view kUserId = "benchuser";

// The key file is written and later opened with this one value; with two different ones the MAC
// keys would not agree.
const ByteArray& macKeyConstant()
{
    static const ByteArray constant = ByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    return constant;
}

const SepaBench::TempFolder& folder()
{
    static const SepaBench::TempFolder made;
    return made;
}

// Generated once, because the ring in the file and the OpenSSL reference must hold the same key.
const RsaPrivateKey& signingKey()
{
    static const RsaPrivateKey key = RsaPrivateKey::generate(kKeyLength);
    return key;
}

// A file of three accesses of different banks sharing ring 1, with the
// banks' keys, written once per process.
std::u16string keyFile()
{
    // The initializer runs on the first call only; later calls return the path of the file as the
    // signatures have left it.
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = folder().path() / "rdh1sign.key";
        const ByteArray keyName = userIdToKeyName(ByteArray(kUserId));
        const ByteArray passwordKey = derivePasswordKey(ByteArray(kPassword), keyName);
        const ByteArray macKey = deriveMacKey(passwordKey, macKeyConstant());
        Rdh1DiskFileUserKeyRing ring(keyName);
        ring.setKeyRingNumber(1);
        ring.addSigningKey(1, signingKey());
        ring.addCipherKey(1, RsaPrivateKey::generate(kKeyLength));
        std::vector<ByteArray> connections;
        std::vector<ByteArray> bankKeys;
        // One key pair stands in for all bank keys, since only its modulus and exponent go into
        // the file.
        const RsaPrivateKey bankKey = RsaPrivateKey::generate(kKeyLength);
        for (int i = 0; i < kAccesses; ++i) {
            // Gives the bank codes 10000000, 10000001 and 10000002; account() selects the middle
            // one.
            const ByteArray bankCode(std::string("1000000") + std::to_string(i));
            Rdh1DiskFileBankConnection access;
            access.setCountryCode(ByteArray(std::string_view("280")));
            access.setBankCode(bankCode);
            access.setUserId(ByteArray(std::string_view("USER")));
            access.setKeyRingNumber(1);
            access.setKeyState(KeyState(true, true, true, true, false, false, false, false));
            connections.push_back(access.encode());
            // Two keys for each access, so three accesses bring six bank keys into every rewrite.
            for (const int32_t type : {KeyType::BankSignature, KeyType::BankEncryption}) {
                bankKeys.push_back(
                    Rdh1DiskFileBankKey(ByteArray(std::string_view("280")), bankCode, 1, 1, type,
                                        ByteArray(std::string_view("BANK")), bankKey.getModulus(),
                                        bankKey.getPublicExponent())
                        .encode());
            }
        }
        Rdh1DiskFileTimestamp timestamp;
        DiskFile(file.string())
            .write(Rdh1DiskFileLayout::write({ring.encode(passwordKey, macKey)}, connections,
                                             bankKeys, timestamp.encode(), macKey));
        return file;
    }();
    return path.u16string();
}

void onStatus(void*, int32_t) {}

int32_t onMedia(void*, int32_t)
{
    return 0;
}

int32_t onPin(void*, int32_t request, CallBackContainer::PinAllocator allocate, char** pin)
{
    // One callback answers both questions: the user ID for its own request code, the password for
    // any other.
    const std::string_view answer = request == Rdh1Disk::kUserIdRequest ? kUserId : kPassword;
    // The buffer comes from the caller's allocator, with one byte more than the text: 10 bytes for
    // the nine characters of the user ID.
    char* text = static_cast<char*>(allocate(answer.size() + 1));
    std::memcpy(text, answer.data(), answer.size());
    text[answer.size()] = '\0';
    *pin = text;
    return 0;
}

// Holds the opened medium for a whole benchmark run. The callbacks are declared before the
// factory, so they are built first and destroyed last.
struct OpenedFile {
    CallBackContainer callbacks{nullptr, &onStatus, &onMedia, &onPin, nullptr};
    HeapObjectPtr<Rdh1DiskFactory> factory;

    OpenedFile()
    {
        factory = Rdh1DiskFactory::create(keyFile(), callbacks, macKeyConstant());
        // Started in the constructor, so that opening the file falls into neither measured time.
        factory->getMedia()->start();
    }

    // The cast is unchecked and relies on this factory's medium being an Rdh1Disk; the reference
    // needs that type for writeFile().
    Rdh1Disk& medium() { return static_cast<Rdh1Disk&>(*factory->getMedia()); }
};

// Country, bank code and user ID repeat those of the second access in keyFile(); change them
// together.
BankingAccount account()
{
    BankingAccount made;
    made.setCountryCode("280");
    made.setBankCode("10000001");
    made.setUserId("USER");
    made.setBankReference(2);
    return made;
}

// Without padding the input must be exactly as long as the modulus and, read as a number, smaller
// than it.
void rawPrivate(EVP_PKEY* key, const unsigned char* block, unsigned char* out)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    // Passed in as the room in out; OpenSSL overwrites it with the length written.
    size_t length = kKeyLength;
    if (EVP_PKEY_decrypt_init(ctx) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx, out, &length, block, kKeyLength) != 1) {
        // Freed by hand before the throw, as nothing else owns the context.
        EVP_PKEY_CTX_free(ctx);
        throw std::runtime_error("EVP_PKEY_decrypt failed");
    }
    EVP_PKEY_CTX_free(ctx);
}

// 1000 counted signatures, then 1000 times the reference (a rewrite of the
// same file and OpenSSL's raw private-key operation on a block below the
// modulus).
void countedSignatures(benchmark::State& state)
{
    OpenedFile opened;
    Signer& signer = *opened.factory->getSigner();
    SignatureCountManager& counter = *opened.factory->getSignatureCountManager();
    const auto key = KeyIdentifier::create(KeyType::UserSigning, account());
    const PkeyPtr openssl = opensslKeyOf(signingKey());
    // Hashed once before the loop, so hashing the message is not part of a signature's time.
    const ByteArray hash = ripemd160(ByteArray(std::string_view("Auftragsdaten")));
    // The other bytes are zero. A leading 0x01 keeps the block below any 768-bit modulus, whose
    // first byte is at least 0x80.
    unsigned char block[kKeyLength] = {0x01};
    unsigned char out[kKeyLength];
    double signing = 0;
    double reference = 0;
    for (auto _ : state) {
        // Each iteration counts up from 0 again, and the reset itself stays out of the time.
        state.PauseTiming();
        counter.setSignatureCounter(*key, 0);
        state.ResumeTiming();
        // The benchmark's timer yields a single time, so the two spans are taken with a separate
        // clock.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSignatures; ++i) {
            benchmark::DoNotOptimize(signer.signHashValueDefault(*key, hash));
        }
        const auto signed_ = std::chrono::steady_clock::now();
        // The reference runs with the timer paused: the reported time covers the signatures alone.
        state.PauseTiming();
        const auto referenceStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kSignatures; ++i) {
            opened.medium().writeFile();
            rawPrivate(openssl.get(), block, out);
            benchmark::DoNotOptimize(out);
        }
        const auto referenceEnd = std::chrono::steady_clock::now();
        state.ResumeTiming();
        signing += std::chrono::duration<double>(signed_ - start).count();
        reference += std::chrono::duration<double>(referenceEnd - referenceStart).count();
    }
    // A quotient of the sums over all iterations: 6 s of signing against 5 s of reference would
    // give 1.2, the limit.
    state.counters["ratio"] = signing / reference;
    // Two iterations make 2000 signatures, which kIsRate divides by the measured seconds.
    state.counters["signatures/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSignatures, benchmark::Counter::kIsRate);
}

} // namespace

// The fixed count keeps the library from choosing its own; each iteration already rewrites the
// file at least 1000 times for the reference alone.
BENCHMARK(countedSignatures)
    ->Name("1000 counted RDH-1 signatures, 3 accesses (ratio to writeFile + OpenSSL RSA-768)")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
