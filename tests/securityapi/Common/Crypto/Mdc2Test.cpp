#include "Common/Crypto/Mdc2.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/OpensslProviders.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>

using namespace SecurityApi;

namespace {

// MDC-2 written down from its description, over OpenSSL's EVP single-DES
// (a different DES path than the one under test): chaining values
// 52 52 ... and 25 25 ..., for each 8-byte block M (the last one padded
// with zeros) the keys get bits "10" and "01" after their top bit,
// A = M xor E_h(M), B = M xor E_hh(M), h = A.left | B.right,
// hh = B.left | A.right; the digest is h | hh.
ByteArray referenceMdc2(const ByteArray& data)
{
    loadOpensslProviders(); // single DES lives in the legacy provider
    EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
    EXPECT_NE(des, nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    auto encrypt = [&](const unsigned char* key, const unsigned char* in, unsigned char* out) {
        int length = 0;
        EVP_EncryptInit_ex(context, des, nullptr, key, nullptr);
        EVP_CIPHER_CTX_set_padding(context, 0);
        EVP_EncryptUpdate(context, out, &length, in, 8);
    };
    unsigned char h[8], hh[8];
    std::memset(h, 0x52, 8);
    std::memset(hh, 0x25, 8);
    for (uint32_t offset = 0; offset < data.size(); offset += 8) {
        unsigned char block[8] = {};
        std::memcpy(block, data.get() + offset, std::min<uint32_t>(8, data.size() - offset));
        h[0] = static_cast<unsigned char>((h[0] & 0x9F) | 0x40);
        hh[0] = static_cast<unsigned char>((hh[0] & 0x9F) | 0x20);
        unsigned char a[8], b[8];
        encrypt(h, block, a);
        encrypt(hh, block, b);
        for (int i = 0; i < 8; ++i) {
            a[i] ^= block[i];
            b[i] ^= block[i];
        }
        std::memcpy(h, a, 4);
        std::memcpy(h + 4, b + 4, 4);
        std::memcpy(hh, b, 4);
        std::memcpy(hh + 4, a + 4, 4);
    }
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(des);
    ByteArray digest(h, 8);
    digest.append(ByteArray(hh, 8));
    return digest;
}

} // namespace

TEST(Mdc2, PublishedTestValue)
{
    EXPECT_EQ(mdc2(ByteArray(std::string_view("Now is the time for all "))),
              ByteArray::fromHex("42E50CD224BACEBA760BDD2BD409281A"));
}

TEST(Mdc2, EmptyInputIsTheInitialChainingValues)
{
    EXPECT_EQ(mdc2(ByteArray()), ByteArray::fromHex("52525252525252522525252525252525"));
}

TEST(Mdc2, MatchesTheReferenceForEveryBlockShape)
{
    ByteArray data;
    for (int i = 0; i < 41; ++i) {
        data.append(static_cast<unsigned char>(0xA5 ^ (i * 29)));
    }
    for (uint32_t length : {1u, 7u, 8u, 9u, 16u, 24u, 41u}) {
        const ByteArray part = data.subArray(0, length);
        EXPECT_EQ(mdc2(part), referenceMdc2(part)) << length;
    }
    EXPECT_EQ(referenceMdc2(ByteArray(std::string_view("Now is the time for all "))),
              ByteArray::fromHex("42E50CD224BACEBA760BDD2BD409281A"));
}

TEST(Mdc2, IncrementalUpdatesMatchOneShot)
{
    const ByteArray text(std::string_view("Now is the time for all good men"));
    Mdc2 hash;
    for (uint32_t i = 0; i < text.size(); i += 3) {
        hash.update(text.get() + i, std::min<uint32_t>(3, text.size() - i));
    }
    hash.update(nullptr, 0);
    EXPECT_EQ(hash.finish(), mdc2(text));
    // finish starts afresh
    EXPECT_EQ(hash.finish(), mdc2(ByteArray()));
}
