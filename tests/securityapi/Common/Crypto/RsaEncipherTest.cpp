/*
 * Exercises the RSA public operation, the private operation that undoes it, and the random bytes
 * used beside them. Ciphertexts from rsaEncipher are opened by OpenSSL as well as by RsaDeCypher,
 * so an error shared by both of our sides would still show. Inputs of a wrong length and values
 * not below the modulus have to fail with different message numbers. Damaged key parts must still
 * lead to the right plaintext.
 */
#include "Common/Crypto/RsaEncipher.h"
#include "Common/Crypto/RandomGenerator.h"
#include "Common/Exceptions/CypherException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/RandomGeneratorException.h"
#include "Common/Messages/Messages.h"
#include "RdhDisk/RsaDeCypher.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <openssl/rsa.h>

using namespace SecurityApi;

namespace {

// Opens a PKCS#1 v1.5 ciphertext with OpenSSL alone. A failing step ends the && chain but not the
// function, so the context is freed on both paths. Failure gives an empty array, which cannot
// equal the non-empty message key expected by the caller.
ByteArray opensslDecryptPkcs1(const ZsTest::TestRsaKey& key, const ByteArray& cipher)
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key.openssl.get(), nullptr);
    ByteArray out(static_cast<uint32_t>(EVP_PKEY_get_size(key.openssl.get())), 0);
    // Goes in as the buffer size and comes back as the plaintext length; the buffer has modulus
    // size, so the result is cut to this length.
    size_t length = out.size();
    const bool ok = EVP_PKEY_decrypt_init(ctx) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_decrypt(ctx, out.get(), &length, cipher.get(), cipher.size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    return ok ? out.subArray(0, static_cast<uint32_t>(length)) : ByteArray();
}

// Only E is caught: another exception type leaves the helper and fails the test. A call that
// returns normally is reported explicitly, since otherwise nothing would be compared.
template <class E> void expectMessage(const std::function<void()>& call, int32_t id)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected message " << id;
    } catch (const E& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(id));
    }
}

} // namespace

TEST(RsaEncipher, RawModeNeedsDataOfModulusLengthBelowTheModulus)
{
    const auto& key = ZsTest::rsaTestKey(1024);
    const ByteArray modulus = key.publicKey.getModulus();
    expectMessage<ParameterException>(
        [&] { rsaEncipher(key.publicKey, ByteArray(127, 0x01), RsaNoPadding); }, 321);
    // The modulus has the right length, so it passes the check that stops 127 bytes and fails only
    // because the value is not below the modulus.
    expectMessage<CypherException>([&] { rsaEncipher(key.publicKey, modulus, RsaNoPadding); }, 140);
    expectMessage<CypherException>(
        [&] { rsaEncipher(RsaPublicKey(), ByteArray(16, 0x01), RsaPkcs1Padding); }, 140);
}

TEST(RsaEncipher, Pkcs1ModeGivesModulusLengthThatOpensslDecrypts)
{
    const auto& key = ZsTest::rsaTestKey(1024);
    const ByteArray messageKey = ByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    const ByteArray cipher = rsaEncipher(key.publicKey, messageKey, RsaPkcs1Padding);
    EXPECT_EQ(cipher.size(), 128u);
    EXPECT_EQ(opensslDecryptPkcs1(key, cipher), messageKey);
    // Too long for PKCS#1 v1.5 encryption (more than 128 - 11 bytes).
    expectMessage<CypherException>(
        [&] { rsaEncipher(key.publicKey, ByteArray(118, 0x01), RsaPkcs1Padding); }, 140);
}

TEST(RsaDeCypher, UndoesTheRawPublicOperationKeepingLeadingZeros)
{
    const auto& key = ZsTest::rsaTestKey(1024);
    ByteArray plain = RandomGenerator::getRandomBytes(126, ByteArray());
    // The two leading zeros keep the value below the 1024-bit modulus, and they would be lost if
    // the result were returned as a bare number.
    plain.padLeft(128, 0x00);
    const ByteArray cipher = rsaEncipher(key.publicKey, plain, RsaNoPadding);
    EXPECT_EQ(cipher.size(), 128u);
    const ByteArray recovered = RsaDeCypher::decipher(key.privateKey, cipher);
    EXPECT_EQ(recovered, plain);
    EXPECT_TRUE(recovered.isSensitive());
    // OpenSSL's own private operation agrees.
    EXPECT_EQ(ZsTest::opensslPrivateRaw(key, cipher), plain);
}

TEST(RsaDeCypher, RefusesDataOfAnotherLengthBeforeOpenssl)
{
    const auto& key = ZsTest::rsaTestKey(1024);
    // Empty, one byte short and one byte long for a 128-byte modulus. The modulus itself, tried
    // afterwards, has the right length and therefore fails with another message.
    for (uint32_t length : {0u, 127u, 129u}) {
        expectMessage<ParameterException>(
            [&] { RsaDeCypher::decipher(key.privateKey, ByteArray(length, 0x01)); }, 176);
    }
    expectMessage<CypherException>(
        [&] { RsaDeCypher::decipher(key.privateKey, key.publicKey.getModulus()); }, 179);
}

TEST(RsaDeCypher, CorruptCrtPartsGiveTheRightResultNotACrash)
{
    // A damaged key file: the CRT check with the public exponent catches the
    // wrong half-result and the private exponent gives the right one.
    const auto& key = ZsTest::rsaTestKey(1024);
    const RsaPrivateKey& good = key.privateKey;
    ByteArray plain = RandomGenerator::getRandomBytes(127, ByteArray());
    plain.padLeft(128, 0x00);
    const ByteArray cipher = rsaEncipher(key.publicKey, plain, RsaNoPadding);

    // Takes its argument by value, so the good key's part is not altered, and changes one bit
    // without changing the length.
    auto flipLast = [](ByteArray bytes) {
        bytes.at(bytes.size() - 1) ^= 0x02;
        return bytes;
    };
    const ByteArray d = [&] {
        // The private exponent has no getter; rebuild it from OpenSSL's key.
        BIGNUM* number = nullptr;
        // number starts as null, so OpenSSL allocates the BIGNUM and the caller has to free it.
        // BN_clear_free also wipes the private exponent.
        EVP_PKEY_get_bn_param(key.openssl.get(), "d", &number);
        ByteArray bytes(static_cast<uint32_t>(BN_num_bytes(number)), 0);
        BN_bn2bin(number, bytes.get());
        BN_clear_free(number);
        return bytes;
    }();
    // Only the first CRT exponent is wrong, which spoils the half-result for one prime. The
    // private exponent d stays correct, because the fallback depends on it.
    const RsaPrivateKey badExponent(
        good.getModulus(), good.getPublicExponent(), d, good.getPrime1(), good.getPrime2(),
        flipLast(good.getExponent1()), good.getExponent2(), good.getCoefficient());
    EXPECT_EQ(RsaDeCypher::decipher(badExponent, cipher), plain);
    // Here both half-results are right and only joining them goes wrong, so the check has to look
    // at the combined result.
    const RsaPrivateKey badCoefficient(good.getModulus(), good.getPublicExponent(), d,
                                       good.getPrime1(), good.getPrime2(), good.getExponent1(),
                                       good.getExponent2(), flipLast(good.getCoefficient()));
    EXPECT_EQ(RsaDeCypher::decipher(badCoefficient, cipher), plain);
}

TEST(RandomGenerator, GivesTheRequestedNumberOfFreshBytes)
{
    EXPECT_TRUE(RandomGenerator::getRandomBytes(0, ByteArray()).empty());
    const ByteArray a = RandomGenerator::getRandomBytes(32, ByteArray());
    const ByteArray b = RandomGenerator::getRandomBytes(32, ByteArray::fromHex("0102"));
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(b.size(), 32u);
    // Two equal 32-byte results are practically impossible by chance, so equality would mean
    // repeated output.
    EXPECT_NE(a, b);
    EXPECT_EQ(RandomGenerator::getRandomBytes(8, ByteArray()).size(), 8u);
    const ByteArray seeded = RandomGenerator::getSeededRandomBytes(16);
    EXPECT_EQ(seeded.size(), 16u);
    EXPECT_NE(seeded, RandomGenerator::getSeededRandomBytes(16));
}

TEST(RandomGenerator, SeedTextAndSeed)
{
    // The first three numbers are padded with blanks to two places, while the last is written as
    // it is, with its sign: 9, 5, 7, 123 gives " 9 5 7123".
    EXPECT_EQ(formatRandomSeedText(9, 5, 7, 123), " 9 5 7123");
    EXPECT_EQ(formatRandomSeedText(23, 59, 10, -5), "235910-5");
    EXPECT_EQ(makeRandomSeed().size(), 20u);
}
