// A chip card finishes a hash from the chaining value and bit count the PC
// exports. This test plays the card with OpenSSL's own low-level contexts,
// loaded with the exported state, so it needs the deprecated calls.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/HasherFactory.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

using namespace SecurityApi;

namespace {

uint32_t word(const ByteArray& bytes, uint32_t index)
{
    return bytes.getUInt32(4 * index);
}

// Card side: load the exported state, hash the rest, finish.
ByteArray finishOnCard(const ByteArray& state, const ByteArray& bitCount, const ByteArray& rest,
                       bool sha256Function)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (sha256Function) {
        SHA256_CTX context;
        SHA256_Init(&context);
        for (uint32_t i = 0; i < 8; ++i) {
            context.h[i] = word(state, i);
        }
        context.Nh = bitCount.getUInt32(0);
        context.Nl = bitCount.getUInt32(4);
        SHA256_Update(&context, rest.get(), rest.size());
        SHA256_Final(digest, &context);
        return ByteArray(digest, SHA256_DIGEST_LENGTH);
    }
    SHA_CTX context;
    SHA1_Init(&context);
    context.h0 = word(state, 0);
    context.h1 = word(state, 1);
    context.h2 = word(state, 2);
    context.h3 = word(state, 3);
    context.h4 = word(state, 4);
    context.Nh = bitCount.getUInt32(0);
    context.Nl = bitCount.getUInt32(4);
    SHA1_Update(&context, rest.get(), rest.size());
    SHA1_Final(digest, &context);
    return ByteArray(digest, SHA_DIGEST_LENGTH);
}

} // namespace

TEST(HasherStateExport, CardFinishesTheHashThePcStarted)
{
    ByteArray document;
    for (int i = 0; i < 333; ++i) {
        document.append(static_cast<unsigned char>(i * 13));
    }
    for (bool sha256Function : {false, true}) {
        SCOPED_TRACE(sha256Function ? "SHA-256" : "SHA-1");
        auto hasher = HasherFactory::createHasher(sha256Function ? 1 : 0);
        hasher->update(document);
        // 333 bytes: five blocks went into the chaining value, 13 bytes wait.
        const ByteArray bits = hasher->getProcessedBitCount();
        EXPECT_EQ(bits.getUInt32(4), 5u * 512u);
        const ByteArray rest = document.subArray(320, 13);
        EXPECT_EQ(finishOnCard(hasher->getIntermediateHash(), bits, rest, sha256Function),
                  sha256Function ? sha256(document) : sha1(document));
    }
}
