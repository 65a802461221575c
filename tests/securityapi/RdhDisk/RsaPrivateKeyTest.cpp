/*
 * Checks RSA private keys made in three ways: generated, built from the parts stored in a key
 * file, and built from the full set of components. The stored form lacks the public exponent and
 * the coefficient, so the tests compare what it derives with a generated key. Others cover the
 * factors that join the two CRT halves, absent components, and copies that share derived state.
 * Deciphering results are compared with a separate raw OpenSSL operation.
 */
#include "RdhDisk/RsaPrivateKey.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Messages/Messages.h"
#include "RdhDisk/RsaDeCypher.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>

#include <memory>

using namespace SecurityApi;

namespace {

// Owns its BIGNUM and frees it at the end of the scope. It must not be copied, since both copies
// would free the same number.
struct Bn {
    explicit Bn(const ByteArray& bytes)
        : value(BN_bin2bn(bytes.get(), static_cast<int>(bytes.size()), nullptr))
    {
    }
    ~Bn() { BN_free(value); }
    BIGNUM* value;
};

} // namespace

TEST(RsaPrivateKey, GenerateMakesAKeyOfTheRequestedLength)
{
    // The argument counts bytes: 96 bytes are 768 bits.
    const RsaPrivateKey key = RsaPrivateKey::generate(96);
    EXPECT_EQ(key.getModulus().size(), 96u);
    EXPECT_EQ(key.getModulusBitLength(), 768u);
    EXPECT_EQ(key.getPublicExponent(), ByteArray::fromHex("010001"));
    EXPECT_TRUE(key.getPrime1().isSensitive());
    EXPECT_FALSE(key.getModulus().isSensitive());
}

// With p = 5 and q = 3, n is 15, P is 6 and Q is 10, and P + Q = 16 = n + 1. A value m comes back
// as (m mod p)P + (m mod q)Q mod n: 8 has the residues 3 and 2, and 18 + 20 = 38, which is 8 mod
// 15.
TEST(RsaPrivateKey, CrtFactorsRecombineResidues)
{
    const RsaPrivateKey& key = ZsTest::rsaTestKey(1024).privateKey;
    Bn n(key.getModulus()), p(key.getPrime1()), q(key.getPrime2());
    Bn factorP(key.getCrtFactorP()), factorQ(key.getCrtFactorQ());
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* r = BN_new();
    // P + Q = n + 1
    BN_add(r, factorP.value, factorQ.value);
    // Changes r in place; from here on r is free to take the remainders.
    BN_sub_word(r, 1);
    EXPECT_EQ(BN_cmp(r, n.value), 0);
    // P is 1 mod p and 0 mod q; Q the other way round.
    BN_mod(r, factorP.value, p.value, ctx);
    EXPECT_TRUE(BN_is_one(r));
    BN_mod(r, factorP.value, q.value, ctx);
    EXPECT_TRUE(BN_is_zero(r));
    BN_mod(r, factorQ.value, p.value, ctx);
    EXPECT_TRUE(BN_is_zero(r));
    BN_mod(r, factorQ.value, q.value, ctx);
    EXPECT_TRUE(BN_is_one(r));
    BN_free(r);
    BN_CTX_free(ctx);
}

TEST(RsaPrivateKey, StoredPartsGiveBackTheSameKey)
{
    const RsaPrivateKey& generated = ZsTest::rsaTestKey(1024).privateKey;
    // Takes neither a public exponent nor a coefficient; both getters below must supply them from
    // the other parts.
    const RsaPrivateKey stored(generated.getModulus(), generated.getPrime1(), generated.getPrime2(),
                               generated.getExponent1(), generated.getExponent2(),
                               generated.getCrtFactorP(), generated.getCrtFactorQ());
    EXPECT_EQ(stored.getPublicExponent(), ByteArray::fromHex("010001"));
    EXPECT_EQ(stored.getCoefficient(), generated.getCoefficient());
    // OpenSSL's private exponent is taken modulo lcm(p-1, q-1), the derived
    // one modulo (p-1)(q-1); the comparison leaves it out.
    EXPECT_TRUE(stored == generated);

    RsaPrivateKey other(stored);
    EXPECT_TRUE(other == stored);
    // A 64-byte modulus cannot equal the 128-byte one, so the keys differ for certain.
    const RsaPrivateKey different = RsaPrivateKey::generate(64);
    EXPECT_FALSE(different == stored);
}

// A key made from stored parts derives its coefficient and private exponent
// when first needed; copies made before that share what either derives.
TEST(RsaPrivateKey, StoredPartsDeriveTheirInversesForEveryCopy)
{
    const ZsTest::TestRsaKey& made = ZsTest::rsaTestKey(1024);
    const RsaPrivateKey& generated = made.privateKey;
    const RsaPrivateKey stored(generated.getModulus(), generated.getPrime1(), generated.getPrime2(),
                               generated.getExponent1(), generated.getExponent2(),
                               generated.getCrtFactorP(), generated.getCrtFactorQ());
    // Has to be copied before anything is derived. The copy is then used first and the source
    // asked afterwards, which shows that the derived values reach both.
    const RsaPrivateKey copy(stored);
    ByteArray block(128, 0x00);
    // The block is a big-endian number as long as the 1024-bit modulus, here 42.
    block.at(127) = 0x2A;
    EXPECT_EQ(RsaDeCypher::decipher(copy, block), ZsTest::opensslPrivateRaw(made, block));
    EXPECT_EQ(stored.getCoefficient(), generated.getCoefficient());
    EXPECT_TRUE(stored.getCoefficient().isSensitive());
    EXPECT_TRUE(copy == stored);
    EXPECT_TRUE(generated == copy);
}

TEST(RsaPrivateKey, FullConstructorStripsLeadingZeros)
{
    const RsaPrivateKey& generated = ZsTest::rsaTestKey(1024).privateKey;
    ByteArray modulus = generated.getModulus();
    // Adds one zero byte in front of the modulus, and below two in front of the first prime. The
    // key must drop them, and the CRT factors must come out as if they had never been there.
    modulus.padLeft(modulus.size() + 1, 0x00);
    ByteArray prime1 = generated.getPrime1();
    prime1.padLeft(prime1.size() + 2, 0x00);
    const RsaPrivateKey withZeros(modulus, generated.getPublicExponent(), ByteArray::fromHex("03"),
                                  prime1, generated.getPrime2(), generated.getExponent1(),
                                  generated.getExponent2(), generated.getCoefficient());
    EXPECT_EQ(withZeros.getModulus(), generated.getModulus());
    EXPECT_EQ(withZeros.getPrime1(), generated.getPrime1());
    EXPECT_EQ(withZeros.getCrtFactorP(), generated.getCrtFactorP());
    EXPECT_EQ(withZeros.getCrtFactorQ(), generated.getCrtFactorQ());
}

TEST(RsaPrivateKey, MissingComponentsAndBitLengths)
{
    // An empty key can be constructed; it is the getters for the prime and the coefficient that
    // throw, while the CRT factor comes back empty and the bit length is 0.
    const RsaPrivateKey empty;
    try {
        empty.getPrime1();
        // Leaves the test at once if the getter returns without throwing.
        FAIL();
    } catch (const ContentException& e) {
        EXPECT_EQ(e.getMessage(), formatMessage(530));
    }
    EXPECT_THROW(empty.getCoefficient(), ContentException);
    EXPECT_TRUE(empty.getCrtFactorP().empty());
    EXPECT_EQ(empty.getModulusBitLength(), 0u);

    auto bits = [](const ByteArray& modulus) {
        const ByteArray none;
        return RsaPrivateKey(modulus, none, none, none, none, none, none).getModulusBitLength();
    };
    // Leading zero bits do not count: 80 followed by 255 bytes gives 2048 bits, the single byte 01
    // gives 1, and 257 bytes with a zero in front give 2048 again.
    ByteArray big(256, 0x00);
    big.at(0) = 0x80;
    EXPECT_EQ(bits(big), 2048u);
    EXPECT_EQ(bits(ByteArray::fromHex("01")), 1u);
    ByteArray zeroFirst(257, 0xFF);
    zeroFirst.at(0) = 0x00;
    EXPECT_EQ(bits(zeroFirst), 2048u);
}

// The key's OpenSSL object is made on first use and shared by its copies;
// each copy must go on working alone, and a key that could not be made
// fails again on every use.
TEST(RsaPrivateKey, CopiesKeepWorkingAfterTheKeyTheyCameFrom)
{
    const ZsTest::TestRsaKey& made = ZsTest::rsaTestKey(1024);
    ByteArray block(128, 0x00);
    block.at(127) = 0x2A;
    const ByteArray expected = ZsTest::opensslPrivateRaw(made, block);
    auto first = std::make_unique<RsaPrivateKey>(made.privateKey);
    // Deciphering before the copies are made ensures that there is an OpenSSL object for them to
    // share.
    EXPECT_EQ(RsaDeCypher::decipher(*first, block), expected);
    RsaPrivateKey copy(*first);
    RsaPrivateKey assigned;
    assigned = *first;
    // Destroys the source, so the copies must keep the shared object alive by themselves.
    first.reset();
    EXPECT_EQ(RsaDeCypher::decipher(copy, block), expected);
    EXPECT_EQ(RsaDeCypher::decipher(assigned, block), expected);

    const RsaPrivateKey withoutPrimes(made.privateKey.getModulus(), ByteArray(), ByteArray(),
                                      made.privateKey.getExponent1(),
                                      made.privateKey.getExponent2(), ByteArray(), ByteArray());
    // The constructor accepts the key without primes, and the error comes on use. The second round
    // shows that a failed first attempt is not taken for a finished one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(RsaDeCypher::decipher(withoutPrimes, block), ContentException);
    }
}
