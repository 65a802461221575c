/*
 * Checks that RSA key holders share, copy, generate and report their OpenSSL key correctly. Keys
 * come either from a ready 1024-bit test key or from generate, and hasPrivatePart asks OpenSSL
 * itself whether the private exponent is there. Comparing the raw pointers from get shows whether
 * two holders share one key or hold different ones.
 */
#include "Pkcs12File/Pkcs12RsaPrivateKey.h"

#include "Pkcs12File/Pkcs12RsaPublicKey.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>

using namespace SecurityApi;

namespace {

bool hasPrivatePart(const EVP_PKEY* key)
{
    // OpenSSL allocates d on success and leaves it null otherwise. BN_free accepts null, and the
    // queue is cleared because a missing parameter may leave a reason behind.
    BIGNUM* d = nullptr;
    const bool has = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &d) == 1;
    BN_free(d);
    ERR_clear_error();
    return has;
}

TEST(Pkcs12RsaPublicKey, CreatedFromModulusAndExponentHasNoPrivatePart)
{
    const Pkcs12RsaPrivateKey source(ZsTest::rsaTestKey(1024).openssl.get());
    ASSERT_TRUE(hasPrivatePart(source.get()));
    const auto bare = Pkcs12RsaPublicKey::create(source.getExponent(), source.getModulus());
    ASSERT_FALSE(bare->isNull());
    EXPECT_FALSE(hasPrivatePart(bare->get()));
    EXPECT_EQ(bare->getModulus(), source.getModulus());
    EXPECT_EQ(bare->getExponent(), ByteArray::fromHex("010001"));
    EXPECT_EQ(bare->getModulus().size(), 128u);
}

TEST(Pkcs12RsaPrivateKey, CopiesAndAssignmentsShareTheKey)
{
    const Pkcs12RsaPrivateKey source(ZsTest::rsaTestKey(1024).openssl.get());
    Pkcs12RsaPrivateKey target;
    EXPECT_TRUE(target.isNull());
    target.assign(source);
    EXPECT_EQ(target.get(), source.get());
    // Assigning a holder to itself must not release the key before taking it again.
    target.assign(target);
    EXPECT_EQ(target.get(), source.get());
    const Pkcs12RsaPrivateKey copy(target);
    EXPECT_EQ(copy.get(), source.get());
    // The public view of a private key is the same key, private parts and all.
    EXPECT_EQ(source.publicKey()->get(), source.get());
    target.assign(Pkcs12RsaPrivateKey());
    EXPECT_TRUE(target.isNull());
    EXPECT_FALSE(copy.isNull());
}

TEST(Pkcs12RsaPrivateKey, GeneratesKeysOfTheGivenLengthAndExponent)
{
    Pkcs12RsaPrivateKey key;
    key.generate(1024, ByteArray::fromHex("010001"));
    ASSERT_FALSE(key.isNull());
    EXPECT_EQ(key.getModulus().size(), 128u);
    EXPECT_EQ(key.getExponent(), ByteArray::fromHex("010001"));
    EXPECT_TRUE(hasPrivatePart(key.get()));

    // A refused generation leaves the holder empty and the reason queued.
    ERR_clear_error();
    // OpenSSL refuses RSA keys below 512 bits, so 16 fails although the holder had a good key
    // before.
    key.generate(16, ByteArray::fromHex("010001"));
    EXPECT_TRUE(key.isNull());
    EXPECT_NE(ERR_peek_error(), 0u);
    ERR_clear_error();
}

} // namespace
