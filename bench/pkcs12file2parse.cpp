// Reading a four-store PKCS#12 key file (four 2048-bit key pairs with their
// certificates, two bank certificates): Pkcs12File2Parser::parse beside two
// references over the same bytes in the same run. Each decodes the bytes and
// checks the MAC; every encrypted content and key bag costs one PBKDF2 of
// 2048 iterations, which dominates.
//
// - OpenSSL's PKCS12_parse decrypts the four contents but only the first
//   key bag (it skips the keys after the first): 6 derivations to our 9, so
//   ours cannot come under about 1.5 times it.
// - OpenSSL's own calls decrypting every content and every key bag, as the
//   parser must: the same 9 derivations; ours should stay within 1.2 times
//   this one.
#include "Common/Crypto/X509CertificatePtr.h"
#include "Common/Values/ByteArray.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File/Pkcs12FileBankConnection.h"
#include "Pkcs12File/Pkcs12FileBankKey.h"
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"
#include "Pkcs12File2/Pkcs12File2.h"
#include "Pkcs12File2/Pkcs12File2Parser.h"

#include <benchmark/benchmark.h>

#include <openssl/pkcs12.h>

#include <string>

using namespace SecurityApi;

namespace {

constexpr char kPassword[] = "Pa55wort-fuer-die-Schluesseldatei.";

const ByteArray& fileBytes()
{
    static const ByteArray bytes = [] {
        OpensslCrypto::init();
        Pkcs12RsaPrivateKey issuer;
        issuer.generate(2048, ByteArray::fromHex("010001"));
        Pkcs12File2::Stores stores;
        for (int32_t index = 0; index < 4; ++index) {
            Pkcs12RsaPrivateKey key;
            key.generate(2048, ByteArray::fromHex("010001"));
            auto& store = stores[static_cast<size_t>(index)];
            store.key.assign(key);
            store.certificate = Pkcs12File2::makeSelfSignedCertificate("Bench User", "", key, 0x40);
        }
        Pkcs12File::BankConnections banks;
        HeapObjectPtr<Pkcs12FileBankKey> bankKeys[2];
        for (const int32_t usage : {1, 2}) {
            bankKeys[usage - 1] = makeHeapObject<Pkcs12FileBankKey>(
                ByteArray(std::string("DE")), ByteArray(std::string("12030000")), usage, 1, 1,
                ByteArray(std::string("Bank")), issuer.getModulus(), issuer.getExponent(),
                ByteArray(std::string("USER1")));
        }
        banks.append(makeHeapObject<Pkcs12FileBankConnection>(bankKeys[0], bankKeys[1]));
        return Pkcs12File2::buildFile("Bench CA", "ca@example.org", issuer,
                                      ByteArray(std::string(kPassword)), banks, stores);
    }();
    return bytes;
}

void BM_Pkcs12File2Parse(benchmark::State& state)
{
    const ByteArray& bytes = fileBytes();
    const ByteArray password{std::string(kPassword)};
    for (auto _ : state) {
        const auto results = Pkcs12File2Parser::parse(bytes, password);
        if (results->pairs.getCount() != 4) {
            state.SkipWithError("Pkcs12File2Parser::parse found no four pairs");
            break;
        }
        benchmark::DoNotOptimize(results.get());
    }
}
BENCHMARK(BM_Pkcs12File2Parse)->Unit(benchmark::kMillisecond);

// The reference: OpenSSL's own reading of the same bytes.
void BM_OpensslPkcs12Parse(benchmark::State& state)
{
    const ByteArray& bytes = fileBytes();
    for (auto _ : state) {
        const unsigned char* data = bytes.get();
        PKCS12* p12 = d2i_PKCS12(nullptr, &data, static_cast<long>(bytes.size()));
        EVP_PKEY* key = nullptr;
        X509* certificate = nullptr;
        STACK_OF(X509)* others = nullptr;
        if (p12 == nullptr || PKCS12_parse(p12, kPassword, &key, &certificate, &others) != 1) {
            state.SkipWithError("PKCS12_parse failed");
            PKCS12_free(p12);
            break;
        }
        EVP_PKEY_free(key);
        X509_free(certificate);
        sk_X509_pop_free(others, X509_free);
        PKCS12_free(p12);
    }
}
BENCHMARK(BM_OpensslPkcs12Parse)->Unit(benchmark::kMillisecond);

// The reference that does the parser's decryption work with OpenSSL's calls
// alone: MAC, every content, every key bag, every certificate.
void BM_OpensslDecryptEveryBag(benchmark::State& state)
{
    const ByteArray& bytes = fileBytes();
    for (auto _ : state) {
        const unsigned char* data = bytes.get();
        PKCS12* p12 = d2i_PKCS12(nullptr, &data, static_cast<long>(bytes.size()));
        if (p12 == nullptr || PKCS12_verify_mac(p12, kPassword, -1) != 1) {
            state.SkipWithError("PKCS12_verify_mac failed");
            PKCS12_free(p12);
            break;
        }
        int keys = 0;
        STACK_OF(PKCS7)* contents = PKCS12_unpack_authsafes(p12);
        for (int i = 0; i < sk_PKCS7_num(contents); ++i) {
            PKCS7* content = sk_PKCS7_value(contents, i);
            STACK_OF(PKCS12_SAFEBAG)* bags = PKCS7_type_is_data(content)
                                                 ? PKCS12_unpack_p7data(content)
                                                 : PKCS12_unpack_p7encdata(content, kPassword, -1);
            for (int j = 0; j < sk_PKCS12_SAFEBAG_num(bags); ++j) {
                const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, j);
                if (PKCS12_SAFEBAG_get_nid(bag) == NID_pkcs8ShroudedKeyBag) {
                    PKCS8_PRIV_KEY_INFO* info = PKCS12_decrypt_skey(bag, kPassword, -1);
                    EVP_PKEY* key = EVP_PKCS82PKEY(info);
                    keys += key != nullptr ? 1 : 0;
                    EVP_PKEY_free(key);
                    PKCS8_PRIV_KEY_INFO_free(info);
                } else if (PKCS12_SAFEBAG_get_nid(bag) == NID_certBag) {
                    X509_free(PKCS12_SAFEBAG_get1_cert(bag));
                }
            }
            sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
        }
        sk_PKCS7_pop_free(contents, PKCS7_free);
        PKCS12_free(p12);
        if (keys != 4) {
            state.SkipWithError("not four keys");
            break;
        }
    }
}
BENCHMARK(BM_OpensslDecryptEveryBag)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
