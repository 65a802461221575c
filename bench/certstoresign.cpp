// A signature with a certificate of the user's store, made by the
// certificate-store box on the dialog's helper thread (a new thread per
// signature, the key read from the store, the signing provider), against
// OpenSSL's EVP_PKEY_sign with the same key in the same run: the box should
// take at most 1.1 times as long. Both are measured in the CPU time of the
// whole process, which counts the helper thread's work and leaves out how
// long a busy machine takes to schedule the threads.
#include "Common/Values/ByteArray.h"
#include "Core/InputParameters.h"
#include "Core/Logger.h"
#include "Dialog/WinCertStore.h"
#include "SecurityBox/HelperThreadInvoker.h"
#include "SecurityBox/SystemStoreSecurityBox.h"
#include "SecurityBox/WinCryptoProvider.h"
#include "platform/WindowSystem.h"

#include "BenchTempFolder.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

using namespace ZeroradaRudazazUdozar;

namespace {

constexpr int kKeyBits = 2048;

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// The user's store in a folder of this run, with one self-signed
// certificate and its key.
class BenchStore {
public:
    BenchStore() : key_(EVP_RSA_gen(kKeyBits))
    {
        if (!key_) {
            throw std::runtime_error("OpenSSL made no key");
        }
        setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
        const std::filesystem::path store = folder_.path() / "zantrel-sign/certstore/MY";
        std::filesystem::create_directories(store);
        std::filesystem::permissions(store, std::filesystem::perms::owner_all);

        X509* certificate = X509_new();
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Bench"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509_set_pubkey(certificate, key_.get());
        X509_sign(certificate, key_.get(), EVP_sha256());
        FILE* pem = std::fopen((store / "bench.pem").c_str(), "w");
        PEM_write_X509(pem, certificate);
        std::fclose(pem);
        X509_free(certificate);
        const std::filesystem::path keyPath = store / "bench.key";
        FILE* keyFile = std::fopen(keyPath.c_str(), "w");
        PEM_write_PKCS8PrivateKey(keyFile, key_.get(), nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(keyFile);
        std::filesystem::permissions(keyPath, std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_write);
    }

    EVP_PKEY* key() const { return key_.get(); }

private:
    SepaBench::TempFolder folder_;
    PkeyPtr key_;
};

BenchStore& benchStore()
{
    static BenchStore store;
    return store;
}

const SecurityApi::ByteArray& hashValue()
{
    static const SecurityApi::ByteArray value = [] {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        const std::string order = "Auftragsdaten";
        SHA256(reinterpret_cast<const unsigned char*>(order.data()), order.size(), digest);
        return SecurityApi::ByteArray(digest, SHA256_DIGEST_LENGTH);
    }();
    return value;
}

bool evpSign(EVP_PKEY* key)
{
    unsigned char signature[kKeyBits / 8];
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    size_t length = sizeof(signature);
    const bool signed_ =
        EVP_PKEY_sign_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()) == 1 &&
        EVP_PKEY_sign(ctx, signature, &length, hashValue().get(), hashValue().size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    benchmark::DoNotOptimize(signature);
    return signed_;
}

void opensslSign(benchmark::State& state)
{
    EVP_PKEY* key = benchStore().key();
    for (auto _ : state) {
        if (!evpSign(key)) {
            state.SkipWithError("EVP_PKEY_sign failed");
        }
    }
}

// The least a signature on a fresh thread can cost: the thread itself, and
// OpenSSL's per-thread state (its random generator and the shared blinding
// a key uses off the thread that signed with it first). The box's own work
// is what it takes beyond this.
void opensslSignOnFreshThread(benchmark::State& state)
{
    EVP_PKEY* key = benchStore().key();
    for (auto _ : state) {
        bool signed_ = false;
        std::thread([key, &signed_] { signed_ = evpSign(key); }).join();
        if (!signed_) {
            state.SkipWithError("EVP_PKEY_sign failed");
        }
    }
}

void helperThreadSign(benchmark::State& state)
{
    benchStore();
    const auto logger = SecurityApi::makeHeapObject<Logger>();
    const auto store = WinCertStore::create(logger);
    const auto certificates = store->listCertificatesWithPrivateKey();
    if (certificates->getCount() != 1) {
        state.SkipWithError("the store holds no certificate with a key");
        return;
    }
    const auto invoker =
        SecurityApi::makeHeapObject<HelperThreadInvoker>(Platform::currentThreadId());
    const auto box = SecurityApi::makeHeapObject<SystemStoreSecurityBox>(
        (*certificates)[0], SecurityMethod::parseEbics("X002/A005"), SignatureKindAuthentication,
        SecurityApi::makeHeapObject<InputParameters>(), logger, invoker);
    for (auto _ : state) {
        benchmark::DoNotOptimize(box->signHashValueAut(hashValue(), std::nullopt));
    }
}

// What each signature spends before it signs: the key acquired from the
// store and the certificate's public key read.
void acquireProvider(benchmark::State& state)
{
    benchStore();
    const auto store = WinCertStore::create(nullptr);
    const auto certificates = store->listCertificatesWithPrivateKey();
    if (certificates->getCount() != 1) {
        state.SkipWithError("the store holds no certificate with a key");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize((*certificates)[0]->createCryptoProvider());
    }
}

// The same signature on the calling thread, without the helper thread.
void providerSign(benchmark::State& state)
{
    benchStore();
    const auto store = WinCertStore::create(nullptr);
    const auto certificates = store->listCertificatesWithPrivateKey();
    if (certificates->getCount() != 1) {
        state.SkipWithError("the store holds no certificate with a key");
        return;
    }
    const auto provider = (*certificates)[0]->createCryptoProvider();
    const SignatureParameters x002{1, 1, 0, false};
    for (auto _ : state) {
        benchmark::DoNotOptimize(provider->signHash(hashValue(), x002));
    }
}

} // namespace

BENCHMARK(opensslSign)
    ->Name("OpenSSL EVP_PKEY_sign PKCS#1 v1.5 SHA-256 2048 (reference)")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(opensslSignOnFreshThread)
    ->Name("OpenSSL EVP_PKEY_sign on a fresh thread each (reference)")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(helperThreadSign)
    ->Name("SystemStoreSecurityBox::signHashValueAut on the helper thread")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(acquireProvider)
    ->Name("of which WinCertContext::createCryptoProvider")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(providerSign)
    ->Name("of which WinCryptoProvider::signHash")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
