// Reading a PKCS#12 key file of a 2048-bit key with its certificate and two
// bank certificates: PKCS12EXT_parse2 beside OpenSSL's own PKCS12_parse on
// the same structure in the same run. Both check the MAC and decrypt the
// certificates and the key (PBKDF2 with 2048 iterations each), which should
// dominate; ours should stay within 1.1 times OpenSSL's.
//
// Opening the medium (reading the file, checking the password, rebuilding
// the bank connections from their certificates) should stay within 1.2
// times OpenSSL's PKCS12_parse.
#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Files/DiskFile.h"
#include "Common/Media/CallBackContainer.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File/OpensslDigest.h"
#include "Pkcs12File/OpensslPkcs12Ptr.h"
#include "Pkcs12File/OpensslX509StackPtr.h"
#include "Pkcs12File/Pkcs12Ext.h"
#include "Pkcs12File/Pkcs12File.h"
#include "Pkcs12File/Pkcs12FileBankKey.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"
#include "Pkcs12File/X509CertificateFactory.h"
#include "Pkcs12File/X509Name.h"

#include <benchmark/benchmark.h>

#include <openssl/pkcs12.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace SecurityApi;

namespace {

constexpr char kPassword[] = "Pa55wort-fuer-die-Schluesseldatei.";

const ByteArray& fileBytes()
{
    static const ByteArray bytes = [] {
        OpensslCrypto::init();
        Pkcs12RsaPrivateKey user;
        user.generate(2048, ByteArray::fromHex("010001"));
        Pkcs12RsaPrivateKey issuer;
        issuer.generate(2048, ByteArray::fromHex("010001"));

        auto name = makeHeapObject<X509Name>();
        name->addEntry(NID_commonName, "Bench User");
        auto factory = makeHeapObject<X509CertificateFactory>();
        factory->subjectName = name;
        factory->issuerName = name;
        factory->setBasicConstraints(false, 2);
        factory->keyUsage = 0xFE;
        factory->setPublicKey(user);
        factory->signingKey.assign(user);
        factory->digest = OpensslDigest(OpensslDigest::kSha256);
        factory->hasNotBefore = true;
        factory->notBefore = DateTime::now();
        factory->hasNotAfter = true;
        factory->notAfter = factory->notBefore;
        factory->notAfter.year += 5;
        const X509CertificatePtr certificate = factory->build(false);

        OpensslX509StackPtr banks;
        banks.createEmpty();
        for (const int32_t usage : {1, 2}) {
            Pkcs12FileBankKey bank(ByteArray(std::string("DE")), ByteArray(std::string("12030000")),
                                   usage, 1, 1, ByteArray(std::string("Bank")), issuer.getModulus(),
                                   issuer.getExponent(), ByteArray(std::string("USER1")));
            banks.push(bank.getCertificate("Bench CA", "ca@example.org", issuer).get());
        }
        OpensslPkcs12Ptr p12;
        p12.create(ByteArray(std::string(kPassword)), "Bench CA KeyStore", user, certificate,
                   banks.get());
        return p12.toDer();
    }();
    return bytes;
}

const OpensslPkcs12Ptr& structure()
{
    static OpensslPkcs12Ptr p12;
    static const bool parsed = (p12.fromDer(fileBytes()), true);
    static_cast<void>(parsed);
    return p12;
}

void BM_Pkcs12ExtParse2(benchmark::State& state)
{
    PKCS12* p12 = structure().get();
    for (auto _ : state) {
        EVP_PKEY* key = nullptr;
        X509* certificate = nullptr;
        STACK_OF(X509)* others = nullptr;
        if (PKCS12EXT_parse2(p12, kPassword, &key, 0, &certificate, &others) != 1 ||
            key == nullptr || certificate == nullptr) {
            state.SkipWithError("PKCS12EXT_parse2 failed");
            break;
        }
        EVP_PKEY_free(key);
        X509_free(certificate);
        sk_X509_pop_free(others, X509_free);
    }
}
BENCHMARK(BM_Pkcs12ExtParse2)->Unit(benchmark::kMillisecond);

// The reference: OpenSSL's own reading of the same structure.
void BM_OpensslPkcs12Parse(benchmark::State& state)
{
    PKCS12* p12 = structure().get();
    for (auto _ : state) {
        EVP_PKEY* key = nullptr;
        X509* certificate = nullptr;
        STACK_OF(X509)* others = nullptr;
        if (PKCS12_parse(p12, kPassword, &key, &certificate, &others) != 1) {
            state.SkipWithError("PKCS12_parse failed");
            break;
        }
        EVP_PKEY_free(key);
        X509_free(certificate);
        sk_X509_pop_free(others, X509_free);
    }
}
BENCHMARK(BM_OpensslPkcs12Parse)->Unit(benchmark::kMillisecond);

void noStatus(void*, int32_t) {}

int32_t noMedia(void*, int32_t)
{
    return 0;
}

int32_t answerPassword(void*, int32_t, CallBackContainer::PinAllocator allocate, char** pin)
{
    *pin = static_cast<char*>(allocate(sizeof kPassword));
    std::memcpy(*pin, kPassword, sizeof kPassword);
    return 0;
}

// The medium reads the file again and checks the password at every
// verification, so each iteration is a whole opening.
void BM_Pkcs12FileOpen(benchmark::State& state)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zs-bench-" + std::to_string(getpid()) + ".p12");
    const DiskFile file(path.string());
    file.write(fileBytes());
    {
        Pkcs12File medium(file,
                          CallBackContainer(nullptr, noStatus, noMedia, answerPassword, nullptr),
                          "Bench CA", "ca@example.org", Pkcs12RsaPrivateKey(), 0, 0, "", "");
        for (auto _ : state) {
            medium.verifyMediaPassword(0);
            if (medium.bankConnections.count() != 1) {
                state.SkipWithError("bank connections missing");
                break;
            }
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_Pkcs12FileOpen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
