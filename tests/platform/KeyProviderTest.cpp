/*
 * Signs and decrypts through a key provider and lets OpenSSL, holding the same RSA key, judge the
 * results. A test first adds a certificate with its key to a personal store, then finds it again
 * through the system store "MY" and acquires the provider from it. The provider works on
 * little-endian blocks and OpenSSL on big-endian ones, so data is reversed whenever it crosses
 * between them. The other tests fix which error code each refusal gives and when the key file is
 * looked at again.
 */
#include "platform/KeyProvider.h"

#include "platform/SystemMessages.h"
#include "support/OpensslKeyMaker.h"
#include "support/PersonalStore.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

// Turns a little-endian block into a big-endian one or back. The parameter is a copy, so the
// caller's block keeps its order.
std::string reversed(std::string bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

const unsigned char* bytesOf(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string sha256(const std::string& data)
{
    // SHA-256 writes 32 bytes through the pointer, so the string must have that size beforehand.
    std::string digest(32, '\0');
    SHA256(bytesOf(data), data.size(), reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

// Checks a big-endian PKCS #1 v1.5 signature over a finished hash, not over the message. The
// digest type must fit the hash, since the padding names the algorithm and the length is checked
// against it. OpenSSL reports failure as zero or a negative number, hence the comparisons with 1.
bool verifies(EVP_PKEY* key, const EVP_MD* md, const std::string& hash, const std::string& sig)
{
    ZsTest::PkeyCtxPtr context(EVP_PKEY_CTX_new(key, nullptr));
    return EVP_PKEY_verify_init(context.get()) == 1 &&
           EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1 &&
           EVP_PKEY_CTX_set_signature_md(context.get(), md) == 1 &&
           EVP_PKEY_verify(context.get(), bytesOf(sig), sig.size(), bytesOf(hash), hash.size()) ==
               1;
}

class KeyProviderTest : public ::testing::Test {
protected:
    ZsTest::PersonalStore store;
    // 1024 bits make a modulus of 128 bytes, the block size the tests below count on.
    ZsTest::EvpPkeyPtr key = ZsTest::makeOpensslRsaKey(1024);

    // Expects that the test has put exactly one certificate into the store. It is moved out of the
    // local list, so the caller owns it after the list is gone.
    std::unique_ptr<CertificateContext> onlyCertificate()
    {
        uint32_t error = 0;
        auto opened = CertificateStore::openSystemStore("MY", error);
        auto certificates = opened->certificates();
        EXPECT_EQ(certificates.size(), 1u);
        return std::move(certificates.front());
    }

    // Acquires the provider of the only certificate and checks the result code against the
    // expected one. The key spec and the ownership flag are checked only on success; for an
    // expected failure the return value is of no interest to the tests.
    std::unique_ptr<KeyProvider> acquire(uint32_t expected = ErrorSuccess)
    {
        std::unique_ptr<KeyProvider> provider;
        uint32_t keySpec = 0;
        bool callerFree = false;
        // The certificate is a temporary that dies at the end of this statement, so the provider
        // must keep working without it.
        EXPECT_EQ(acquireKeyProvider(*onlyCertificate(), provider, keySpec, callerFree), expected);
        if (expected == ErrorSuccess) {
            EXPECT_EQ(keySpec, KeySpecKeyExchange);
            EXPECT_TRUE(callerFree);
        }
        return provider;
    }
};

} // namespace

TEST_F(KeyProviderTest, SignsSha1AndSha256LittleEndian)
{
    store.add("anna", key.get(), "Anna");
    auto provider = acquire();
    const std::string hash256 = sha256("order");
    // These are the first 20 bytes of the SHA-256 value, not a real SHA-1 digest. That is enough,
    // because the provider signs the value it is given and only its length has to fit.
    const std::string hash1 = hash256.substr(0, 20);
    for (const auto& [algorithm, hash, md] : {std::tuple{AlgorithmSha256, hash256, EVP_sha256()},
                                              std::tuple{AlgorithmSha1, hash1, EVP_sha1()}}) {
        std::unique_ptr<ProviderHash> object;
        ASSERT_EQ(provider->createHash(algorithm, object), ErrorSuccess);
        ASSERT_EQ(provider->setHashValue(*object, hash), ErrorSuccess);
        std::string signature;
        ASSERT_EQ(provider->signHash(*object, KeySpecKeyExchange, signature), ErrorSuccess);
        EXPECT_EQ(signature.size(), 128u);
        EXPECT_TRUE(verifies(key.get(), md, hash, reversed(signature)));
        // The signature as delivered must fail, which proves that the reversal above is needed and
        // the byte order has not silently changed.
        EXPECT_FALSE(verifies(key.get(), md, hash, signature));
    }
}

TEST_F(KeyProviderTest, RefusesOtherAlgorithmsLengthsAndKeys)
{
    store.add("anna", key.get(), "Anna");
    auto provider = acquire();
    std::unique_ptr<ProviderHash> object;
    EXPECT_EQ(provider->createHash(0x8003 /* MD5 */, object), ErrorBadAlgorithm);
    EXPECT_EQ(provider->createHash(0x8007 /* RIPEMD-160 */, object), ErrorBadAlgorithm);
    ASSERT_EQ(provider->createHash(AlgorithmSha256, object), ErrorSuccess);
    std::string signature;
    // The hash object exists but has no value yet, so there is nothing to sign.
    EXPECT_EQ(provider->signHash(*object, KeySpecKeyExchange, signature), ErrorBadHashState);
    // A SHA-256 object takes 32 bytes and refuses 20. The refusal leaves it usable, as the next
    // call sets a proper value on the same object.
    EXPECT_EQ(provider->setHashValue(*object, std::string(20, 'x')), ErrorBadLength);
    ASSERT_EQ(provider->setHashValue(*object, std::string(32, 'x')), ErrorSuccess);
    // The hash is complete by now, so the error can come only from the key spec: the store's key
    // is offered for key exchange, not as a signature key.
    EXPECT_EQ(provider->signHash(*object, KeySpecSignature, signature), ErrorKeysetMissing);
    std::unique_ptr<ProviderKey> userKey;
    EXPECT_EQ(provider->getUserKey(KeySpecSignature, userKey), ErrorKeysetMissing);
}

TEST_F(KeyProviderTest, RawPrivateOperationTakesAndGivesLittleEndianBlocks)
{
    store.add("anna", key.get(), "Anna");
    auto provider = acquire();
    std::unique_ptr<ProviderKey> userKey;
    ASSERT_EQ(provider->getUserKey(KeySpecKeyExchange, userKey), ErrorSuccess);

    // The block is written big-endian, so its first byte is the most significant one. Raw RSA
    // needs a number smaller than the modulus, and a leading zero byte guarantees that for a
    // 1024-bit key.
    std::string block(128, '\x11');
    block[0] = 0; // below the modulus
    std::string buffer = reversed(block);
    // The operation works in place: the buffer goes in as the little-endian input and comes out as
    // the little-endian result of the same length.
    ASSERT_EQ(provider->decryptRaw(*userKey, buffer), ErrorSuccess);
    ASSERT_EQ(buffer.size(), 128u);

    // The public operation on the big-endian result gives the block back.
    const std::string result = reversed(buffer);
    ZsTest::PkeyCtxPtr context(EVP_PKEY_CTX_new(key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_encrypt_init(context.get()), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING), 1);
    std::string back(128, '\0');
    // OpenSSL reads the room in the output buffer from this variable and writes the length used
    // back into it.
    size_t length = back.size();
    ASSERT_EQ(EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(back.data()),
                               &length, bytesOf(result), result.size()),
              1);
    EXPECT_EQ(back, block);

    std::string shortBuffer(127, '\x01');
    EXPECT_EQ(provider->decryptRaw(*userKey, shortBuffer), ErrorBadLength);
    // 128 bytes of 0xff have the right length but form a number above any 1024-bit modulus, so the
    // data is refused, not the length.
    std::string tooLarge(128, '\xff');
    EXPECT_EQ(provider->decryptRaw(*userKey, tooLarge), ErrorBadData);
}

// Each block sets up a store of its own and leaves the fixture's store empty, so that acquire()
// still meets a single certificate.
TEST_F(KeyProviderTest, AcquiringFailsAsTheStoreReports)
{
    {
        ZsTest::PersonalStore noKey;
        // The last argument leaves the certificate without a private key.
        noKey.add("anna", key.get(), "Anna", false);
        acquire(ErrorNoKeyProperty);
    }
    {
        ZsTest::PersonalStore openKey;
        openKey.add("anna", key.get(), "Anna");
        ::chmod((openKey.folder() / "anna.key").c_str(), 0644);
        // Mode 0644 lets group and others read the key file, and the key is refused for that
        // alone.
        acquire(ErrorKeyAccessDenied);
    }
    {
        ZsTest::PersonalStore elliptic;
        // The key is there and readable, but it is an elliptic curve key and the provider needs
        // RSA.
        ZsTest::EvpPkeyPtr ecKey(EVP_EC_gen("P-256"));
        elliptic.add("eve", ecKey.get(), "Eve");
        acquire(ErrorBadKey);
    }
}

TEST_F(KeyProviderTest, TheKeyIsDecodedAgainOnlyWhenItsFileChanged)
{
    store.add("anna", key.get(), "Anna");
    const auto certificate = onlyCertificate();
    PrivateKeyHolder first;
    PrivateKeyHolder second;
    ASSERT_EQ(certificate->acquirePrivateKey(first), ErrorSuccess);
    ASSERT_EQ(certificate->acquirePrivateKey(second), ErrorSuccess);
    // Both holders are alive here, so equal addresses mean one shared key object and not a reused
    // piece of memory.
    EXPECT_EQ(first.get(), second.get());

    // The mode is checked every time.
    const fs::path keyFile = store.folder() / "anna.key";
    ::chmod(keyFile.c_str(), 0640);
    // Read permission for the group is enough for a refusal, even though the decoded key is still
    // held by the two holders above.
    PrivateKeyHolder refused;
    EXPECT_EQ(certificate->acquirePrivateKey(refused), ErrorKeyAccessDenied);
    ::chmod(keyFile.c_str(), 0600);

    // A replaced file is read again: another key no longer fits.
    ZsTest::EvpPkeyPtr other = ZsTest::makeOpensslRsaKey(1024);
    fs::remove(keyFile);
    ZsTest::writeTestFile(keyFile, ZsTest::privateKeyPkcs8Pem(other.get()));
    PrivateKeyHolder replaced;
    // This code, and not the access error, shows that the new file passed the mode check and was
    // refused for its key.
    EXPECT_EQ(certificate->acquirePrivateKey(replaced), ErrorKeysetMissing);
}
