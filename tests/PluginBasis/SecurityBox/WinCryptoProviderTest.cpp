/*
 * Signs hashes and data with the key of a test certificate, then checks the signature, the trace
 * lines and the exceptions. A certificate context makes the provider; to reach the error paths, a
 * key provider with one chosen fault is put underneath it. The trace tells which way a signature
 * took: the direct one, the raw RSA fallback, or the fallback's second try without mirrored bytes.
 * The fixture's trace is shared by the provider and the expectations, so a test that counts lines
 * over several cases has to clear it in between.
 */
#include "SecurityBox/WinCryptoProvider.h"

#include "CertificateStoreFixture.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Dialog/WinCertException.h"
#include "SecurityBox/UnsupportedOperationException.h"

#include <openssl/rsa.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using ZsTest::KeyProviderFault;

namespace {

// The fields are, in order, the signing mode, the hash algorithm (1 for SHA-256, 0 for SHA-1), the
// EBICS filter and hashing twice.
constexpr SignatureParameters kSha256{1, 1, 0, false};
constexpr SignatureParameters kSha1{1, 0, 0, false};

class WinCryptoProviderTest : public ZsTest::CertificateStoreFixture {};

} // namespace

TEST_F(WinCryptoProviderTest, SignsThroughCryptoApiBigEndian)
{
    auto context = annaContext();
    auto provider = context->createCryptoProvider();
    EXPECT_TRUE(trace->anyLineContains("WinCryptoProvider created with needsFreeFlag=1"));
    const ByteArray hash = sha256("order");
    const ByteArray signature = provider->signHash(hash, kSha256);
    // A 1024-bit key gives signatures of 128 bytes.
    EXPECT_EQ(signature.size(), 128u);
    // CryptoAPI returns signatures with the least significant byte first. They verify here only if
    // the provider has reversed them.
    EXPECT_TRUE(verifies(hash, signature));
    EXPECT_EQ(countLines("DBG WinCryptoProvider: sign hash: " + hash.toHexString()), 1);
    EXPECT_FALSE(trace->anyLineContains("raw rsa"));

    const ByteArray hash1 = sha1("order");
    EXPECT_TRUE(verifies(hash1, provider->signHash(hash1, kSha1), EVP_sha1()));
}

// Each fault pushes the provider one step further: the direct signature fails, the raw RSA result
// is checked with mirrored bytes, then once more without mirroring, and only then does the
// provider give up. The three counts say how far a case got. RawUnmirrored fails one check and
// passes the second; RawGarbage fails both, hence 2, 1, 1.
TEST_F(WinCryptoProviderTest, TheFallbackChainTracesEachWay)
{
    struct Case {
        KeyProviderFault fault;
        bool signs;
        long checkFailed;
        long withoutMirror;
        long givingUp;
    };
    const Case cases[] = {
        {KeyProviderFault::FailHash, true, 0, 0, 0},
        {KeyProviderFault::FailSignature, true, 0, 0, 0},
        {KeyProviderFault::RawUnmirrored, true, 1, 1, 0},
        {KeyProviderFault::RawGarbage, false, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // Without this the counts below would include the lines of the cases before.
        trace->lines.clear();
        auto provider = faultyProvider(c.fault);
        const ByteArray hash = sha256("order " + std::to_string(static_cast<int>(c.fault)));
        ByteArray signature;
        if (c.signs) {
            signature = provider->signHash(hash, kSha256);
            EXPECT_TRUE(verifies(hash, signature));
        } else {
            try {
                provider->signHash(hash, kSha256);
                ADD_FAILURE() << "garbage passed the check";
            } catch (const WinCertException& e) {
                EXPECT_EQ(e.getMessage(),
                          "check failed after signing with fallback raw rsa operation");
                // The exception carries -1, not the CryptoAPI code that the trace shows for the
                // first failure.
                EXPECT_EQ(e.getCode(), -1);
            }
        }
        EXPECT_EQ(countLines("DBG WinCryptoProvider: trying again with raw rsa...."), 1);
        EXPECT_EQ(countLines("ERR Signing operation check failed"), c.checkFailed);
        EXPECT_EQ(countLines("DBG trying again without mirrored bytes..."), c.withoutMirror);
        EXPECT_EQ(countLines("ERR giving up"), c.givingUp);
        // The CryptoAPI failure itself is logged first, with its code.
        const auto lines = trace->snapshot();
        // rfind with position 0 tests for a prefix. The last digit of the code is left open,
        // because the faults fail with different calls.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("ERR (0x8009000", 0) == 0;
        }));
    }
}

TEST_F(WinCryptoProviderTest, ACancelledProviderWindowIsAPasswordAbort)
{
    auto provider = faultyProvider(KeyProviderFault::Cancel);
    try {
        provider->signHash(sha256("order"), kSha256);
        FAIL() << "the cancel was lost";
    } catch (const SecurityApi::PasswordAbortException& e) {
        EXPECT_EQ(e.getMessage().rfind("(0x000004c7) ", 0), 0u) << e.getMessage();
    }
    // A cancel has to end the operation at once. The fallback would use the key again after the
    // user has said no.
    EXPECT_FALSE(trace->anyLineContains("raw rsa"));
}

TEST_F(WinCryptoProviderTest, AShortSignatureIsPaddedToTheModulus)
{
    auto provider = faultyProvider(KeyProviderFault::ShortSignature);
    // One in 256 signatures begins with a zero byte, which the provider
    // drops.
    for (int i = 0; i < 4096; ++i) {
        // The text changes with each round because the same hash would give the same signature
        // again. With a chance of at least 1 in 256 per round, 4096 rounds miss a leading zero
        // byte about once in ten million runs.
        const ByteArray hash = sha256("order " + std::to_string(i));
        const ByteArray signature = provider->signHash(hash, kSha256);
        ASSERT_EQ(signature.size(), 128u);
        ASSERT_TRUE(verifies(hash, signature));
        // Size and validity have been asserted by now, so the round that returns here has proved
        // the padding.
        if (signature.at(0) == 0) {
            return;
        }
    }
    FAIL() << "no signature with a leading zero byte";
}

// Wrong parameters have to be found before the key is touched. The hash length must match the
// algorithm: 20 bytes for SHA-1, 32 for SHA-256.
TEST_F(WinCryptoProviderTest, RefusesBeforeAnyProviderCall)
{
    struct Case {
        SignatureParameters params;
        ByteArray hash;
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {kSha256, sha1("x"), "WinCertException", "invalid hashlen"},
        {kSha1, sha256("x"), "WinCertException", "invalid hashlen"},
        {{1, 2, 0, false},
         ByteArray(std::string(20, 'r')),
         "UnsupportedOperationException",
         "Hashalg 2 not supported"},
        {{0, 1, 0, false},
         sha256("x"),
         "UnsupportedOperationException",
         "SignOpmode 0 not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto context = annaContext();
        // With this fault a call that got through would fail and lead to the raw operation, so
        // both counters below would show it.
        auto faulty = makeFaultyKeyProvider(context->getContext(), KeyProviderFault::FailSignature);
        // The pointer has to be taken before std::move empties faulty. It is read again at the end
        // of the round, while provider is still in scope.
        auto* counter = static_cast<ZsTest::FaultyKeyProvider*>(faulty.get());
        auto provider =
            context->createCryptoProvider(std::move(faulty), Platform::KeySpecKeyExchange, true);
        try {
            provider->signHash(c.hash, c.params);
            ADD_FAILURE() << "signed";
        } catch (const SecurityApi::BaseException& e) {
            EXPECT_EQ(e.getName(), c.name);
            EXPECT_EQ(e.getMessage(), c.message);
        }
        EXPECT_EQ(counter->signCalls(), 0);
        EXPECT_EQ(counter->rawCalls(), 0);
    }
}

TEST_F(WinCryptoProviderTest, HashTwiceSignsTheHashOfTheHash)
{
    auto provider = annaContext()->createCryptoProvider();
    const ByteArray hash = sha256("order");
    const ByteArray signature = provider->signHash(hash, SignatureParameters{1, 1, 0, true});
    // The second hash runs over the 32 raw bytes of the first one, not over its hexadecimal text.
    EXPECT_TRUE(verifies(sha256(hash.toStdString()), signature));
    // Rules out that the flag was ignored and the plain hash signed.
    EXPECT_FALSE(verifies(hash, signature));
}

TEST_F(WinCryptoProviderTest, DataGoesThroughTheEbicsFilterAcrossBlockBorders)
{
    // Line breaks and Ctrl-Z on both sides of the 1 MiB border.
    std::string data(1048576 + 10, 'a');
    // Index 1048575 is the last byte of the first 1 MiB and 1048576 the first byte of the next, so
    // the line break is split between two blocks.
    data[1048575] = '\r';
    data[1048576] = '\n';
    data[5] = '\x1a';
    std::string filtered;
    std::copy_if(data.begin(), data.end(), std::back_inserter(filtered),
                 [](char c) { return c != '\r' && c != '\n' && c != '\x1a'; });
    auto provider = annaContext()->createCryptoProvider();
    // Four of the 1048586 bytes could matter here, but three are filtered out: the signed hash
    // covers 1048583 bytes.
    const ByteArray signature = provider->signData(ByteArray(data), SignatureParameters{1, 1, 1});
    EXPECT_TRUE(verifies(sha256(filtered), signature));
    // The same data without the filter flag has to be hashed with every byte in place.
    const ByteArray unfiltered = provider->signData(ByteArray(data), kSha256);
    EXPECT_TRUE(verifies(sha256(data), unfiltered));
}

TEST_F(WinCryptoProviderTest, AcquiringFailsAsInitMedia)
{
    ZsTest::EvpPkeyPtr other = ZsTest::makeOpensslRsaKey(1024);
    // The last argument false adds the certificate without its private key.
    const ZsTest::StoreCertificate bare = store.add("bare", other.get(), "Bare", false);
    auto opened = WinCertStore::create(trace);
    auto context = opened->findBySha1Digest(ByteArray::fromHex(bare.sha1Hex));
    ASSERT_NE(context, nullptr);
    try {
        context->createCryptoProvider();
        FAIL() << "a certificate without key gave a provider";
    } catch (const SecurityApi::BaseException& e) {
        EXPECT_EQ(e.getName(), "InitMediaException");
        const std::string m = e.getMessage();
        // The shortest valid text has 13 characters: "(0x" at 0 to 2, eight hex digits at 3 to 10
        // and ") " at 11 and 12. The assertion stops the test before the iterators below could run
        // past the end.
        ASSERT_GE(m.size(), 13u);
        EXPECT_EQ(m.substr(0, 3), "(0x");
        EXPECT_TRUE(std::all_of(m.begin() + 3, m.begin() + 11, ::isxdigit)) << m;
        EXPECT_EQ(m.substr(11, 2), ") ");
        EXPECT_TRUE(trace->anyLineContains("ERR " + m));
    }
}

TEST_F(WinCryptoProviderTest, TheCertificatesKeyAndEncoding)
{
    auto context = annaContext();
    EXPECT_EQ(context->getEncoded().toStdString(), anna.der);
    const ByteArray modulus = context->getPublicKeyModulus();
    EXPECT_EQ(modulus.size(), 128u);
    EXPECT_EQ(context->getPublicKeyExponent(), ByteArray::fromHex("010001"));

    ZsTest::EvpPkeyPtr ecKey(EVP_EC_gen("P-256"));
    // This certificate does have its key, so the refusals below come from the key being EC, not
    // from a missing one.
    const ZsTest::StoreCertificate eve = store.add("eve", ecKey.get(), "Eve");
    auto opened = WinCertStore::create(trace);
    auto ecContext = opened->findBySha1Digest(ByteArray::fromHex(eve.sha1Hex));
    ASSERT_NE(ecContext, nullptr);
    try {
        ecContext->getPublicKeyModulus();
        FAIL();
    } catch (const WinCertException& e) {
        EXPECT_EQ(e.getMessage(), "Certificate has no RsaPublicKey.");
        EXPECT_EQ(e.getCode(), -1);
    }
    try {
        ecContext->createCryptoProvider();
        FAIL();
    } catch (const SecurityApi::BaseException& e) {
        EXPECT_EQ(e.getName(), "InitMediaException");
    }
}
