/*
 * Checks two-key and three-key triple DES in CBC mode against fixed ciphertexts, round trips and
 * refused lengths. The two-key answer is also recomputed block by block in referenceEncrypt, so
 * the constant, the class and the written-out formula have to agree. Length errors go through
 * expectMessage, which compares the whole message text and so tells a bad key from a bad start
 * vector.
 */
#include "Common/Crypto/TripleDes.h"
#include "Common/Crypto/OpensslProviders.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <functional>

using namespace SecurityApi;

namespace {

ByteArray hex(std::string_view text)
{
    return ByteArray::fromHex(text);
}

// The id is turned into text with formatMessage and compared with the raised message; the inner
// callback also checks the source path carried by the exception.
void expectMessage(const std::function<void()>& call, int32_t id)
{
    EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                  call,
                  [](const ParameterException& e) {
                      EXPECT_EQ(e.getSourceFile(), "../securityapi/source/Common/TripleDes");
                  }),
              formatMessage(id))
        << "message " << id;
}

// C_i = E_K1(D_K2(E_K1(P_i xor C_i-1))), C_0 = start vector, written out
// over single-DES blocks.
ByteArray referenceEncrypt(const ByteArray& key, const ByteArray& plain, const ByteArray& iv)
{
    // This has to come before the fetch: OpenSSL 3 keeps single DES in its legacy provider, and
    // EVP_CIPHER_fetch returns null when no loaded provider offers the cipher.
    loadOpensslProviders();
    EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // Runs one DES block, encrypting for enc = 1 and decrypting for enc = 0. Each call sets the
    // key anew, so one context serves all passes. Padding is off because a padded decryption would
    // hold the block back until a final call.
    auto block = [&](const unsigned char* k, const unsigned char* in, unsigned char* out, int enc) {
        int length = 0;
        EVP_CipherInit_ex(context, des, nullptr, k, nullptr, enc);
        EVP_CIPHER_CTX_set_padding(context, 0);
        EVP_CipherUpdate(context, out, &length, in, 8);
    };
    ByteArray result;
    unsigned char chain[8];
    std::memcpy(chain, iv.get(), 8);
    // Reads whole blocks, so the plain text must be a multiple of 8 bytes long; 16 bytes give two
    // rounds.
    for (uint32_t offset = 0; offset < plain.size(); offset += 8) {
        unsigned char x[8], y[8];
        for (int i = 0; i < 8; ++i) {
            x[i] = plain.at(offset + i) ^ chain[i];
        }
        block(key.get(), x, y, 1);
        block(key.get() + 8, y, x, 0);
        // The last pass writes into chain, which is both this round's cipher block and the value
        // xored into the next plain block.
        block(key.get(), x, chain, 1);
        result.append(ByteArray(chain, 8));
    }
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(des);
    return result;
}

} // namespace

TEST(TripleDes, EqualKeyHalvesAreSingleDes)
{
    // The classic DES vector: key 0123456789ABCDEF, "Now is t" -> 3FA40E8A984D4815;
    // with a zero start vector the first CBC block is the ECB block.
    const ByteArray key = hex("0123456789ABCDEF0123456789ABCDEF");
    const ByteArray iv(8, 0);
    // With K1 = K2 the middle decryption undoes the first encryption, so a single DES encryption
    // remains.
    EXPECT_EQ(TripleDes::encrypt(key, ByteArray(std::string_view("Now is t")), iv),
              hex("3FA40E8A984D4815"));
}

TEST(TripleDes, TwoKeyCbcKnownAnswer)
{
    // The value of "openssl enc -des-ede-cbc -nopad" for this key and vector.
    const ByteArray key = hex("0123456789ABCDEFFEDCBA9876543210");
    const ByteArray iv = hex("1234567890ABCDEF");
    // 16 characters make two blocks; the second one comes out right only if the first cipher block
    // was chained into it.
    const ByteArray plain(std::string_view("Sixteen byte msg"));
    const ByteArray cipher = TripleDes::encrypt(key, plain, iv);
    EXPECT_EQ(cipher, hex("5F6B121930D2C1283EACEE8CD95FBCFF"));
    EXPECT_EQ(TripleDes::decrypt(key, cipher, iv), plain);
    EXPECT_EQ(referenceEncrypt(key, plain, iv), cipher);
}

TEST(TripleDes, RoundTripLeavesTheStartVectorAlone)
{
    const ByteArray key = hex("00112233445566778899AABBCCDDEEFF");
    const ByteArray iv = hex("A1A2A3A4A5A6A7A8");
    ByteArray data(32, 0);
    for (uint32_t i = 0; i < 32; ++i) {
        // The largest value is 31 * 7 = 217, so no byte wraps and all 32 differ.
        data.at(i) = static_cast<unsigned char>(i * 7);
    }
    const ByteArray cipher = TripleDes::encrypt(key, data, iv);
    EXPECT_EQ(cipher.size(), 32u);
    EXPECT_NE(cipher, data);
    EXPECT_EQ(TripleDes::decrypt(key, cipher, iv), data);
    EXPECT_EQ(iv, hex("A1A2A3A4A5A6A7A8"));
    // Empty input gives empty output, not a block of padding.
    EXPECT_TRUE(TripleDes::encrypt(key, ByteArray(), iv).empty());
}

TEST(TripleDes, LengthChecks)
{
    const ByteArray key16(16, 0x11);
    const ByteArray iv8(8, 0);
    expectMessage([&] { TripleDes::encrypt(ByteArray(24, 0x11), ByteArray(8, 0), iv8); }, 511);
    expectMessage([&] { TripleDes::decrypt(key16, ByteArray(8, 0), ByteArray(16, 0)); }, 494);
    // Key and start vector are both wrong here; message 511 shows that the key is checked first.
    expectMessage(
        [&] { TripleDes::encrypt(ByteArray(8, 0x11), ByteArray(8, 0), ByteArray(16, 0)); }, 511);
    // 7 bytes are not a whole block, and nothing pads them.
    EXPECT_THROW(TripleDes::encrypt(key16, ByteArray(7, 0), iv8), ParameterException);
}

TEST(TripleDes, ThreeKeyCbcUsesAllThreeKeys)
{
    // The value of "openssl enc -des-ede3-cbc -nopad" with a zero start vector.
    const ByteArray key = hex("0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
    const ByteArray iv(8, 0);
    const ByteArray plain(std::string_view("Sixteen byte msg"));
    const ByteArray cipher = TripleDes::encryptThreeKey(key, plain, iv);
    EXPECT_EQ(cipher, hex("4B12ADBE16BEE314B3E9DCD2CDABC458"));
    EXPECT_EQ(TripleDes::decryptThreeKey(key, cipher, iv), plain);

    // With K3 = K1 it is the two-key form.
    const ByteArray twoKey = hex("0123456789ABCDEFFEDCBA9876543210");
    ByteArray k1k2k1(twoKey);
    // 16 + 8 bytes give the 24-byte key K1, K2, K1.
    k1k2k1.append(twoKey.subArray(0, 8));
    EXPECT_EQ(TripleDes::encryptThreeKey(k1k2k1, plain, iv), TripleDes::encrypt(twoKey, plain, iv));

    EXPECT_THROW(TripleDes::encryptThreeKey(twoKey, plain, iv), ParameterException);
    // The 16-byte text stands in as cipher text of valid length, so only the start vector can be
    // refused.
    expectMessage([&] { TripleDes::decryptThreeKey(key, plain, ByteArray(16, 0)); }, 494);
}
