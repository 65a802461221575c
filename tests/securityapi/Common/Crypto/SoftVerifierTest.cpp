/*
 * Plays our signing code and OpenSSL's against SoftVerifier::verify, in both directions. A
 * signature is built by hashing the document, laying out a representative and raising it to the
 * private exponent; verify then gets the public key, the document and the signature. Its next
 * argument picks the padding: 0 is PSS, 1 PKCS#1 type 1, 2 ISO 9796-2 and 3 ISO 9796-1. The one
 * after picks the hash: 0 is SHA-1, 1 SHA-256 and 2 RIPEMD-160. The final flag says whether the
 * modulus complement of a signature (Annex A) is accepted too.
 */
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/ISO9796V1AnnexA.h"
#include "Common/Crypto/ISO9796V1Padding.h"
#include "Common/Crypto/ISO9796V2AnnexA.h"
#include "Common/Crypto/ISO9796V2Padding.h"
#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Crypto/PKCS1Type1Padding.h"
#include "Common/Crypto/RSASSAPSSPadding.h"
#include "Common/Crypto/RSASSAPSSVerifier.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/SecurityApiConstants.h"
#include "RdhDisk/RsaDeCypher.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace SecurityApi;
using ZsTest::TestRsaKey;

namespace {

const ByteArray kDocument(std::string_view("<OrderData>payment batch 4711</OrderData>"));
// Differs from kDocument in one digit only, so a rejection has to come from the hash and not from
// the length or form of the document.
const ByteArray kOtherDocument(std::string_view("<OrderData>payment batch 4712</OrderData>"));

// Compares type and text of the exception, because several refusals share a type and differ only
// in their message number.
template <class E> void expectMessage(const std::function<void()>& call, int32_t id)
{
    EXPECT_EQ(ZsTest::messageOf<E>(call), formatMessage(id)) << "message " << id;
}

// Our signer side: a representative made by our paddings, raised to d by
// our private-key operation.
ByteArray signRepresentative(const TestRsaKey& key, ByteArray representative)
{
    // decipher refuses data that is not exactly as long as the modulus, so a shorter
    // representative needs its leading zeros back. A full-length one keeps its value.
    representative.padLeft(key.publicKey.getModulus().size(), 0x00);
    return RsaDeCypher::decipher(key.privateKey, representative);
}

// The signed block is 00 01, FF filler, 00, then the 19-byte prefix and the 32-byte hash. For a
// 2048-bit key the filler is 256 - 3 - 51 = 202 bytes.
ByteArray ourPkcs1Signature(const TestRsaKey& key, const ByteArray& data)
{
    ByteArray digestInfo(Constants::toByteArray(Constants::Sha256DigestInfoPrefix));
    digestInfo.append(sha256(data));
    return signRepresentative(
        key, PKCS1Type1Padding().pad(static_cast<int32_t>(key.publicKey.getModulus().size()),
                                     digestInfo));
}

// The salt is fresh on each call, so two signatures of the same data differ. Tests can verify such
// a signature but not compare it with a fixed value.
ByteArray ourPssSignature(const TestRsaKey& key, const ByteArray& data)
{
    return signRepresentative(key, RSASSAPSSPadding().pad(key.openssl.get(), sha256(data)));
}

// Changes one bit in the middle of a copy. Length and leading bytes stay as they were, so the
// result is not turned away merely for its size.
ByteArray tampered(ByteArray signature)
{
    signature.at(signature.size() / 2) ^= 0x01;
    return signature;
}

// The modulus least significant byte first, as the signers hand it to
// AnnexA.
ByteArray reversedModulus(const TestRsaKey& key)
{
    ByteArray modulus = key.publicKey.getModulus();
    modulus.reverse();
    return modulus;
}

// An ISO/IEC 9796-2 block laid out by hand, without our padding code: the
// header 60, zeros, the marker 01, eight "random" bytes, the hash value and
// the trailer BC.
ByteArray handMadeIso9796V2Block(const ByteArray& hash, size_t size)
{
    ByteArray block;
    block.append(0x60);
    // Zeros fill the space left by header, marker, random part, hash and trailer: 128 - 11 - 20 =
    // 97 for a 20-byte hash, 85 for SHA-256. The subtraction is unsigned, so size must be at least
    // the hash length plus 11.
    block.append(ByteArray(size - 1 - 1 - 8 - hash.size() - 1, 0x00));
    block.append(0x01);
    block.append(ByteArray(8, 0x5A));
    block.append(hash);
    block.append(0xBC);
    return block;
}

} // namespace

TEST(SoftVerifier, OurPkcs1SignatureVerifiesWithOpenssl)
{
    const TestRsaKey& key = ZsTest::rsaTestKey(2048);
    const ByteArray signature = ourPkcs1Signature(key, kDocument);
    EXPECT_TRUE(ZsTest::opensslVerify(key, kDocument, signature, EVP_sha256(), false));
    // Shows that the OpenSSL helper can also say no, which gives the positive result above its
    // weight.
    EXPECT_FALSE(ZsTest::opensslVerify(key, kOtherDocument, signature, EVP_sha256(), false));
    EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, signature, 1, 1, false));
}

TEST(SoftVerifier, OpensslPkcs1SignaturesVerify)
{
    const TestRsaKey& key = ZsTest::rsaTestKey(2048);
    const ByteArray sha256Signature = ZsTest::opensslSign(key, kDocument, EVP_sha256(), false);
    const ByteArray sha1Signature = ZsTest::opensslSign(key, kDocument, EVP_sha1(), false);
    EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, sha256Signature, 1, 1, false));
    // The same key and document with the other hash id: the verifier picks the DigestInfo prefix
    // from that id, not from the signature.
    EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, sha1Signature, 1, 0, false));
    // Another document, or the SHA-256 DigestInfo read as SHA-1, does not match.
    EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kOtherDocument, sha256Signature, 1, 1, false));
    EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kDocument, sha256Signature, 1, 0, false));
    // A damaged signature no longer yields a type-1 block.
    expectMessage<SimpleException>(
        [&] {
            SoftVerifier::verify(key.publicKey, kDocument, tampered(sha256Signature), 1, 1, false);
        },
        368);
    // RIPEMD-160 has no DigestInfo here.
    expectMessage<NotSupportedException>(
        [&] { SoftVerifier::verify(key.publicKey, kDocument, sha256Signature, 1, 2, false); }, 224);
}

TEST(SoftVerifier, OurPssSignatureVerifiesWithOpenssl)
{
    // With 2049 bits the PSS encoding is one byte shorter than the modulus, so the leading zero
    // byte has to survive signing and verifying. With 2048 bits both have the same length.
    for (int bits : {2048, 2049}) {
        SCOPED_TRACE(bits);
        const TestRsaKey& key = ZsTest::rsaTestKey(bits);
        const ByteArray signature = ourPssSignature(key, kDocument);
        EXPECT_TRUE(ZsTest::opensslVerify(key, kDocument, signature, EVP_sha256(), true));
        EXPECT_FALSE(
            ZsTest::opensslVerify(key, kDocument, tampered(signature), EVP_sha256(), true));
        EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, signature, 0, 1, false));
    }
}

TEST(SoftVerifier, OpensslPssSignaturesVerifyAndTamperingIsRejected)
{
    const TestRsaKey& key = ZsTest::rsaTestKey(2048);
    const ByteArray sha256Signature = ZsTest::opensslSign(key, kDocument, EVP_sha256(), true);
    const ByteArray sha1Signature = ZsTest::opensslSign(key, kDocument, EVP_sha1(), true);
    EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, sha256Signature, 0, 1, false));
    EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, sha1Signature, 0, 0, false));
    // A damaged PSS signature gives false, whereas a damaged PKCS#1 signature raises message 368.
    // Callers have to be ready for both outcomes.
    EXPECT_FALSE(
        SoftVerifier::verify(key.publicKey, kDocument, tampered(sha256Signature), 0, 1, false));
    EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kOtherDocument, sha256Signature, 0, 1, false));
    // The signature was made with SHA-256 but is checked as SHA-1, so the hash id given by the
    // caller must match the one used for signing.
    EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kDocument, sha256Signature, 0, 0, false));
    // Not below the modulus: false, no exception.
    EXPECT_FALSE(
        SoftVerifier::verify(key.publicKey, kDocument, key.publicKey.getModulus(), 0, 1, false));
}

TEST(SoftVerifier, LeadingZerosDoNotMatterButExtraBytesDo)
{
    const TestRsaKey& key = ZsTest::rsaTestKey(1024);
    ByteArray signature = ZsTest::opensslSign(key, kDocument, EVP_sha256(), true);
    ByteArray padded(signature);
    // Three zero bytes in front leave the number unchanged, so the signature must still verify
    // although it is now 131 bytes long.
    padded.padLeft(signature.size() + 3, 0x00);
    EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, padded, 0, 1, false));
    ByteArray longer(signature);
    // A leading 01 makes 129 significant bytes, more than the 1024-bit modulus has. The answer is
    // false, without an exception.
    longer.insert(0, ByteArray::fromHex("01"));
    EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kDocument, longer, 1, 1, false));
}

TEST(SoftVerifier, Iso9796V2RoundTripsWithAndWithoutAnnexA)
{
    const TestRsaKey& key = ZsTest::rsaTestKey(1024);
    for (int32_t hashId : {0, 1, 2}) {
        SCOPED_TRACE(hashId);
        // Has to follow the verifier's numbering, since the same hashId is passed to verify below.
        const ByteArray hash = hashId == 0   ? sha1(kDocument)
                               : hashId == 1 ? sha256(kDocument)
                                             : ripemd160(kDocument);
        const ByteArray s = signRepresentative(key, ISO9796V2Padding(128).pad(hash));
        // The complement is n - s. As the public exponent is odd, raising it gives n minus the
        // block instead of the block, and Annex A undoes exactly that.
        const ByteArray complement = ISO9796V2AnnexA().complement(reversedModulus(key), s);
        // The smaller of s and n - s. Which of the two it is varies with the random part of the
        // block, so the verifier has to cope with either one.
        const ByteArray minimum = ISO9796V2AnnexA().minimum(reversedModulus(key), s);
        EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, s, 2, hashId, false));
        // Allowing Annex A widens what is accepted: the plain signature must still pass with the
        // flag set.
        EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, s, 2, hashId, true));
        EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, complement, 2, hashId, true));
        EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, minimum, 2, hashId, true));
        // Without Annex A the verifier sees n minus the block. The modulus is odd and the block,
        // ending in BC, is even, so the difference is odd and cannot end in that trailer.
        EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kDocument, complement, 2, hashId, false));
        EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kOtherDocument, s, 2, hashId, false));
        EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kDocument, tampered(s), 2, hashId, true));
    }
}

// The verifier takes a block that OpenSSL signed raw and that no code of
// ours laid out, for every hash it knows, and only for its own document.
TEST(SoftVerifier, Iso9796V2BlocksMadeAndSignedElsewhereVerify)
{
    const TestRsaKey& key = ZsTest::rsaTestKey(1024);
    const std::vector<std::pair<int32_t, ByteArray>> hashes = {
        {0, sha1(kDocument)}, {1, sha256(kDocument)}, {2, ripemd160(kDocument)}};
    for (const auto& [hashId, hash] : hashes) {
        SCOPED_TRACE(hashId);
        // Neither ISO9796V2Padding nor RsaDeCypher takes part here, so a mistake that our padding
        // and our verifier had in common would show up.
        const ByteArray s = ZsTest::opensslPrivateRaw(key, handMadeIso9796V2Block(hash, 128));
        EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, s, 2, hashId, false));
        EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kOtherDocument, s, 2, hashId, false));
        EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kDocument, tampered(s), 2, hashId, false));
    }
}

TEST(SoftVerifier, Iso9796V1RoundTripsWithAndWithoutAnnexA)
{
    // 1025 bits: the representative has a leading zero byte that a
    // recovered complement does not.
    for (int bits : {1024, 1025}) {
        SCOPED_TRACE(bits);
        const TestRsaKey& key = ZsTest::rsaTestKey(bits);
        const ByteArray hash = ripemd160(kDocument);
        // The padding is told the key length in bits, not bytes, because 1024 and 1025 bits place
        // the representative's top bits differently.
        const ByteArray s = signRepresentative(key, ISO9796V1Padding(bits).pad(hash));
        const ByteArray complement = ISO9796V1AnnexA().complement(reversedModulus(key), s);
        EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, s, 3, 2, false));
        EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, s, 3, 2, true));
        EXPECT_TRUE(SoftVerifier::verify(key.publicKey, kDocument, complement, 3, 2, true));
        // A version 1 representative ends in the nibble 6 and is even, so its complement to the
        // odd modulus is odd and does not match unless Annex A is allowed.
        EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kDocument, complement, 3, 2, false));
        EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kOtherDocument, s, 3, 2, true));
        EXPECT_FALSE(SoftVerifier::verify(key.publicKey, kDocument, tampered(s), 3, 2, true));
    }
}

TEST(SoftVerifier, UnknownHashOrPaddingIsRefused)
{
    const TestRsaKey& key = ZsTest::rsaTestKey(1024);
    const ByteArray signature = ZsTest::opensslSign(key, kDocument, EVP_sha1(), false);
    // Hash id 0 is known, so only the padding number 4 can be the reason for message 335.
    expectMessage<NotSupportedException>(
        [&] { SoftVerifier::verify(key.publicKey, kDocument, signature, 4, 0, false); }, 335);
    // Hash id 3 is unknown for every padding. Kind 4 is unknown as well, yet message 224 comes
    // instead of 335, so the hash id is judged first.
    for (int32_t kind : {0, 1, 2, 3, 4}) {
        expectMessage<NotSupportedException>(
            [&] { SoftVerifier::verify(key.publicKey, kDocument, signature, kind, 3, false); },
            224);
    }
    // RIPEMD-160 is accepted with both ISO 9796 paddings but refused with PSS, so which hash ids
    // are valid depends on the padding.
    expectMessage<NotSupportedException>(
        [&] { SoftVerifier::verify(key.publicKey, kDocument, signature, 0, 2, false); }, 224);
}

TEST(SoftVerifier, PssHashMustHaveTheDigestLength)
{
    // A hash of another length than the digest is no match; it must never
    // reach OpenSSL, which reads as many bytes as the digest has.
    const TestRsaKey& key = ZsTest::rsaTestKey(1024);
    const ByteArray signature = ZsTest::opensslSign(key, kDocument, EVP_sha256(), true);
    const ByteArray hash = sha256(kDocument);
    // Proves that key, hash and signature belong together, so the refusals below can only come
    // from the changed hash length.
    EXPECT_TRUE(RSASSAPSSVerifier().verify(key.publicKey, hash, signature, 1));
    const ByteArray shorter = hash.subArray(0, 20);
    ByteArray longer(hash);
    longer.append(ByteArray::fromHex("00"));
    // Lengths 20, 33 and 0 against the 32 that SHA-256 needs. The first two begin with correct
    // hash bytes, so comparing only a common prefix would wrongly accept them.
    for (const ByteArray& wrong : {shorter, longer, ByteArray()}) {
        SCOPED_TRACE(wrong.size());
        EXPECT_FALSE(RSASSAPSSVerifier().verify(key.publicKey, wrong, signature, 1));
    }
    // The hash id is checked before any RSA work.
    expectMessage<NotSupportedException>(
        [&] { RSASSAPSSVerifier().verify(RsaPublicKey(), hash, signature, 2); }, 224);
}
