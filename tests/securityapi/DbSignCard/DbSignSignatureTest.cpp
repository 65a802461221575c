/*
 * Signs through the driver on a simulated DBSIGN card and has the results verified outside the
 * driver, with the public key the card hands out. The last two numbers of a signing call are the
 * padding kind and the hash kind: padding 0 is checked as PSS, 1 as PKCS #1 v1.5, 2 and 3 as forms
 * of ISO/IEC 9796. PSS signatures are salted and differ on each call, so they can be verified but
 * not compared with stored bytes.
 */
#include "DbSignCardTestBase.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Media/Signer.h"
#include "Pkcs12File/OpensslDigest.h"
#include "support/CardSignatureCli.h"
#include "support/HbciPeer.h"
#include "support/OpensslCli.h"
#include "support/TestPaths.h"

#include <fstream>

namespace ZsTest {
namespace {

using SecurityApi::ByteArray;

std::string textOf(const ByteArray& bytes)
{
    // The size is passed along, so zero bytes inside a signature do not end the string.
    return std::string(reinterpret_cast<const char*>(bytes.get()), bytes.size());
}

// `openssl dgst -<digest> -verify` of a PKCS #1 v1.5 signature over the data.
bool pkcs1VerifiesOverData(const SecurityApi::RsaPublicKey& key, const std::string& digest,
                           const ByteArray& data, const ByteArray& signature)
{
    // Key and signature go to OpenSSL as files, the data as its input. Each ofstream is a
    // temporary that closes at the end of its statement, so both files are complete before OpenSSL
    // reads them.
    const TempDir folder;
    const std::string keyFile = (folder.path() / "card.pem").string();
    const std::string signatureFile = (folder.path() / "signature.bin").string();
    std::ofstream(keyFile) << publicKeyPemOf(key);
    std::ofstream(signatureFile, std::ios::binary) << textOf(signature);
    return runOpenssl({"dgst", "-" + digest, "-verify", keyFile, "-signature", signatureFile},
                      textOf(data))
               .exitCode == 0;
}

// The numbers are OpenSSL's NIDs: 64 is SHA-1, 672 SHA-256, 117 RIPEMD-160 and 0 undefined, which
// is what kinds outside 0 to 2 give.
TEST(DbSignDigestTest, TheHashKindsMapToTheirOpensslDigests)
{
    EXPECT_EQ(64, SecurityApi::toOpensslDigest(0).getNid());
    EXPECT_EQ(672, SecurityApi::toOpensslDigest(1).getNid());
    EXPECT_EQ(117, SecurityApi::toOpensslDigest(2).getNid());
    EXPECT_EQ(0, SecurityApi::toOpensslDigest(3).getNid());
    EXPECT_EQ(0, SecurityApi::toOpensslDigest(-1).getNid());
}

// Every padding kind with every hash kind, checked by OpenSSL (and
// HBCI4Java for ISO/IEC 9796-1) with the public key the card hands out.
TEST_F(DbSignCardTest, EachPaddingWithEachHashIsCheckedOutside)
{
    for (const unsigned bits : {2048u, 1024u}) {
        DbSignImage::Options options;
        options.key0Bits = bits == 2048 ? 2048 : 1024;
        options.key1Bits = bits == 2048 ? 0 : 1024;
        startVerified(options);
        SecurityApi::Signer& signer = *factory->getSigner();
        const auto key = keyOfType(0);
        const SecurityApi::RsaPublicKey publicKey = card().getPublicKey(false);
        // Stops here if the card holds a key of another size, since the checks below would then
        // test one length twice.
        ASSERT_EQ(bits, publicKey.getModulusBitLength());
        const uint32_t bytes = bits / 8;
        const ByteArray data(std::string_view("Auftrag 4711 vom 19.12.2026"));
        const ByteArray sha256 = SecurityApi::sha256(data);

        for (const int32_t hash : {0, 1, 2}) {
            // PSS is over SHA-256 of the data whatever the hash kind, and
            // over the given hash value as such.
            const ByteArray pssOverHash = signer.signHashValue(*key, sha256, 0, hash);
            EXPECT_EQ(bytes, pssOverHash.size());
            EXPECT_TRUE(
                signatureVerifiesByCli(publicKey, SignatureCheck::PssOverHash, sha256, pssOverHash))
                << bits << " hash " << hash;
        }
        EXPECT_TRUE(signatureVerifiesByCli(publicKey, SignatureCheck::PssOverData, data,
                                           signer.signData(*key, data, 0, 1)));
        EXPECT_TRUE(signatureVerifiesByCli(publicKey, SignatureCheck::PssOverData, data,
                                           signer.signDataDefault(*key, data)));
        EXPECT_TRUE(signatureVerifiesByCli(publicKey, SignatureCheck::PssOverHash, sha256,
                                           signer.signHashValueDefault(*key, sha256)));
        EXPECT_EQ(sha256, signer.hashData(*key, data));

        EXPECT_TRUE(
            pkcs1VerifiesOverData(publicKey, "sha1", data, signer.signData(*key, data, 1, 0)))
            << bits;
        EXPECT_TRUE(
            pkcs1VerifiesOverData(publicKey, "sha256", data, signer.signData(*key, data, 1, 1)))
            << bits;

        // signData hashes the data itself, while this check takes a finished hash value, so the
        // same hash is computed here: SHA-1 for 0, SHA-256 for 1, RIPEMD-160 for 2.
        for (const int32_t hash : {0, 1, 2}) {
            const ByteArray hashValue = hash == 0   ? SecurityApi::sha1(data)
                                        : hash == 1 ? sha256
                                                    : SecurityApi::ripemd160(data);
            EXPECT_TRUE(signatureVerifiesByCli(publicKey, SignatureCheck::Iso9796Ripemd, hashValue,
                                               signer.signData(*key, data, 2, hash)))
                << bits << " hash " << hash;
        }
        EXPECT_TRUE(HbciPeer::iso9796p1Verify(publicKey.getModulus(), publicKey.getExponent(), data,
                                              signer.signData(*key, data, 3, 2)))
            << bits;
        rig.remove();
    }
}

TEST_F(DbSignCardTest, AShortCardSignatureGetsItsLeadingZeros)
{
    DbSignImage::Options options;
    makeOn(options);
    // Set between making the card and starting the driver. From then on the card drops leading
    // zero bytes of a signature, so a 2048-bit key can answer with 255 bytes.
    made.applet->setStripSignatureZeros(true);
    factory->getMedia()->start();
    factory->getMedia()->verify();
    SecurityApi::Signer& signer = *factory->getSigner();
    const auto key = keyOfType(0);
    const SecurityApi::RsaPublicKey publicKey = card().getPublicKey(false);
    // About one signature in 256 starts with a zero byte; the salt makes
    // every PSS signature new.
    bool sawShort = false;
    for (int i = 0; i < 4000 && !sawShort; ++i) {
        const ByteArray hash = SecurityApi::sha256(ByteArray(std::string_view(std::to_string(i))));
        const ByteArray signature = signer.signHashValue(*key, hash, 2, 1);
        ASSERT_EQ(256u, signature.size());
        // A zero in front means the card sent fewer than 256 bytes and the driver filled them up.
        // Verifying the result shows that the zeros went to the front, as zeros at the end would
        // change the number.
        if (signature.at(0) == 0) {
            sawShort = true;
            EXPECT_TRUE(
                signatureVerifiesByCli(publicKey, SignatureCheck::Iso9796Ripemd, hash, signature));
        }
    }
    // Without a short signature the test has proved nothing. At one in 256, 4000 tries all miss
    // with a chance of about 1.6 in ten million.
    EXPECT_TRUE(sawShort);
}

} // namespace
} // namespace ZsTest
