// RDH-10 signing (RSASSA-PSS, SHA-256, salt of 32 bytes, 2048-bit key)
// through the medium's signer against OpenSSL's EVP_PKEY_sign with the same
// key in the same run: the signer should reach at least 0.9 of OpenSSL's
// rate. The signer builds the OpenSSL key from the key file's parts for each
// signature, since it keeps nothing of the key between calls.
//
// A signature with the key in use raises the file's counter and rewrites
// the whole key file; the second benchmark makes 1000 such signatures and
// reports which share of their time the rewriting takes.
#include "Common/Crypto/HashFunctions.h"
#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Media/Signer.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh10Disk/Rdh10Disk.h"
#include "Rdh10Disk/Rdh10DiskFactory.h"
#include "Rdh10Disk/Rdh10DiskFileBankConnection.h"
#include "Rdh10Disk/Rdh10DiskFileDate.h"
#include "Rdh10Disk/Rdh10DiskFileHeader.h"
#include "RdhDisk/RdhDiskFileLayout.h"
#include "RdhDisk/RdhKeyDerivation.h"
#include "RdhDisk/RsaPrivateKey.h"

#include "BenchTempFolder.h"
#include "OpensslRsaKey.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

using namespace SecurityApi;

namespace {

using RsaBench::opensslKeyOf;
using RsaBench::PkeyPtr;

constexpr uint32_t kIterations = 10000;
constexpr uint16_t kKeyLength = 256; // 2048 bits
constexpr int kCountedSignatures = 1000;
constexpr std::string_view kPassword = "Pa55wort-fuer-die-Schluesseldatei.";

BankingAccount account()
{
    BankingAccount made;
    made.setCountryCode("280");
    made.setBankCode("10000000");
    made.setUserId("USER");
    made.setBankReference(1);
    return made;
}

// An RDH-10 key file with one access whose signing key is in use and whose
// new signing key waits in its buffer, written once per process.
const SepaBench::TempFolder& folder()
{
    static const SepaBench::TempFolder made;
    return made;
}

std::u16string keyFile()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = folder().path() / "rdhsign.key";
        const RdhKeyDerivation derivation(RdhKeyDerivation::Variant::Rdh10);
        const ByteArray salt(RdhDiskFileHeader::kSaltLength, 0x5A);
        const RdhKeyDerivation::FileKeys keys =
            derivation.deriveKeys(ByteArray(kPassword), salt, kIterations);
        Rdh10DiskFileBankConnection access;
        access.setCountryCode(ByteArray(std::string_view("280")));
        access.setBankCode(ByteArray(std::string_view("10000000")));
        access.setUserId(ByteArray(std::string_view("USER")));
        access.setSigningKey(1, RsaPrivateKey::generate(kKeyLength));
        access.setDecryptionKey(1, RsaPrivateKey::generate(kKeyLength));
        access.generateSigningKeyBuffer(kKeyLength);
        access.setKeyState(KeyState(true, true, true, true, false, true, false, false));
        ByteArray header = ByteArray::fromHex("0A000100");
        header.append(salt);
        header.append(ByteArray(static_cast<int32_t>(kIterations), 4, true));
        Rdh10DiskFileDate date;
        DiskFile(file.string())
            .write(RdhDiskFileLayout::write(header, {access.encode(keys.cipherKey)}, {},
                                            date.encode(), keys.macKey, derivation));
        return file;
    }();
    return path.u16string();
}

void onStatus(void*, int32_t) {}

int32_t onMedia(void*, int32_t)
{
    return 0;
}

int32_t onPin(void*, int32_t, CallBackContainer::PinAllocator allocate, char** pin)
{
    char* text = static_cast<char*>(allocate(kPassword.size() + 1));
    std::memcpy(text, kPassword.data(), kPassword.size());
    text[kPassword.size()] = '\0';
    *pin = text;
    return 0;
}

// The started medium of the key file with its companions.
struct OpenedFile {
    CallBackContainer callbacks{nullptr, &onStatus, &onMedia, &onPin, nullptr};
    HeapObjectPtr<Rdh10DiskFactory> factory;

    OpenedFile()
    {
        factory = Rdh10DiskFactory::create(keyFile(), callbacks, 0, false);
        factory->getMedia()->start();
    }

    Rdh10Disk& medium() { return dynamic_cast<Rdh10Disk&>(*factory->getMedia()); }
};

const ByteArray& hashValue()
{
    static const ByteArray value = sha256(ByteArray(std::string_view("Auftragsdaten")));
    return value;
}

void opensslPssSign(benchmark::State& state)
{
    OpenedFile opened;
    const PkeyPtr key = opensslKeyOf(
        opened.medium().getBankConnections().at(0).getSigningKeyBuffer().getPrivateKey());
    // The signer signs the message H, whose SHA-256 PSS encodes.
    const ByteArray digest = sha256(hashValue());
    unsigned char signature[kKeyLength];
    for (auto _ : state) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
        size_t length = sizeof(signature);
        if (EVP_PKEY_sign_init(ctx) != 1 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PSS_PADDING) != 1 ||
            EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()) != 1 ||
            EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, 32) != 1 ||
            EVP_PKEY_sign(ctx, signature, &length, digest.get(), digest.size()) != 1) {
            state.SkipWithError("EVP_PKEY_sign failed");
        }
        EVP_PKEY_CTX_free(ctx);
        benchmark::DoNotOptimize(signature);
    }
}

// The waiting key (type 4): no counter, so nothing is written.
void rdh10SignHashValue(benchmark::State& state)
{
    OpenedFile opened;
    Signer& signer = *opened.factory->getSigner();
    const auto key = KeyIdentifier::create(KeyType::UserSigningBuffer, account());
    for (auto _ : state) {
        benchmark::DoNotOptimize(signer.signHashValueDefault(*key, hashValue()));
    }
}

// 1000 signatures with the key in use, each raising the counter and
// rewriting the file; then 1000 rewrites alone, whose time over the
// signatures' is the share of rewriting.
void countedSignatures(benchmark::State& state)
{
    OpenedFile opened;
    Signer& signer = *opened.factory->getSigner();
    SignatureCountManager& counter = *opened.factory->getSignatureCountManager();
    const auto key = KeyIdentifier::create(KeyType::UserSigning, account());
    double signing = 0;
    double rewriting = 0;
    for (auto _ : state) {
        state.PauseTiming();
        counter.setSignatureCounter(*key, 1);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCountedSignatures; ++i) {
            benchmark::DoNotOptimize(signer.signHashValueDefault(*key, hashValue()));
        }
        const auto signed_ = std::chrono::steady_clock::now();
        state.PauseTiming();
        const auto rewriteStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kCountedSignatures; ++i) {
            opened.medium().writeFile();
        }
        const auto rewritten = std::chrono::steady_clock::now();
        state.ResumeTiming();
        signing += std::chrono::duration<double>(signed_ - start).count();
        rewriting += std::chrono::duration<double>(rewritten - rewriteStart).count();
    }
    state.counters["rewrite_share"] = rewriting / signing;
    state.counters["signatures/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kCountedSignatures, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(opensslPssSign)
    ->Name("OpenSSL EVP_PKEY_sign RSA-PSS 2048 (reference)")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(rdh10SignHashValue)
    ->Name("Rdh10DiskSigner::signHashValueDefault, waiting key")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(countedSignatures)
    ->Name("1000 counted RDH-10 signatures")
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
