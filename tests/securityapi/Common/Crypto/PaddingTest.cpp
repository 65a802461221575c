/*
 * Checks the byte layouts that RSA signature paddings and symmetric block paddings produce,
 * without signing anything. Expected blocks are written out as hex or rebuilt from their parts,
 * and the limits are tried from both sides: the longest hash that fits, then one byte more.
 * Refusals go through expectMessage, which ties each one to an exception type and a message
 * number. Where a padding adds random bytes, two blocks for one hash are compared to show that
 * those bytes change. The AnnexA cases use one- and two-byte moduli so that the arithmetic can be
 * followed by hand.
 */
#include "Common/Crypto/Padding.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/ISO9796V1AnnexA.h"
#include "Common/Crypto/ISO9796V1Padding.h"
#include "Common/Crypto/ISO9796V2AnnexA.h"
#include "Common/Crypto/ISO9796V2Padding.h"
#include "Common/Crypto/ISO9796V2Verifier.h"
#include "Common/Crypto/OpensslRsaPtr.h"
#include "Common/Crypto/PKCS1Type1Padding.h"
#include "Common/Crypto/RSASSAPSSPadding.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/SecurityApiConstants.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SecurityApi;

namespace {

ByteArray hex(std::string_view text)
{
    return ByteArray::fromHex(text);
}

// E fixes the exception type and id fixes the text, so a refusal for another reason with another
// message does not pass. The id is printed on a mismatch because the texts alone do not show it.
template <class E> void expectMessage(const std::function<void()>& call, int32_t id)
{
    EXPECT_EQ(ZsTest::messageOf<E>(call), formatMessage(id)) << "message " << id;
}

// Gives neighbouring bytes different values, so a shifted or reordered hash shows up in a
// comparison, which a constant fill would hide. The cast wraps after FF; counting(20, 0xA0) runs
// from A0 to B3.
ByteArray counting(uint32_t length, unsigned char start)
{
    ByteArray bytes(length, 0);
    for (uint32_t i = 0; i < length; ++i) {
        bytes.at(i) = static_cast<unsigned char>(start + i);
    }
    return bytes;
}

} // namespace

TEST(DigestInfoPrefixes, AreTheDerHeadersOfSha1AndSha256)
{
    EXPECT_EQ(Constants::toByteArray(Constants::Sha1DigestInfoPrefix).size(), 15u);
    // The lengths inside the header already count the hash that follows: 0x31 = 49 is the 17
    // remaining header bytes plus 32 hash bytes, and the closing 04 20 announces those 32 bytes.
    EXPECT_EQ(Constants::toByteArray(Constants::Sha256DigestInfoPrefix),
              hex("3031300D060960864801650304020105000420"));
}

TEST(PKCS1Type1Padding, BlockLayout)
{
    ByteArray digestInfo(Constants::toByteArray(Constants::Sha1DigestInfoPrefix));
    digestInfo.append(sha1(ByteArray(std::string_view("abc"))));
    const ByteArray block = PKCS1Type1Padding().pad(128, digestInfo);
    ByteArray expected = hex("0001");
    // The filler takes what is left: 128 - 2 for 00 01 - 1 for the 00 separator - 35 for the
    // DigestInfo (15 + 20) = 90.
    expected.append(ByteArray(90, 0xFF));
    expected.append(0x00);
    expected.append(digestInfo);
    EXPECT_EQ(block, expected);
    // 117 = 128 - 11 is the longest data that fits, as it leaves exactly eight FF bytes. With 118
    // only seven would remain, and pad refuses.
    EXPECT_EQ(PKCS1Type1Padding().pad(128, ByteArray(117, 0x33)).subArray(0, 11),
              hex("0001FFFFFFFFFFFFFFFF00"));
    expectMessage<PaddingException>([] { PKCS1Type1Padding().pad(128, ByteArray(118, 0x33)); },
                                    367);
}

TEST(ISO9796V2Padding, BlockLayout)
{
    const ByteArray hash = counting(20, 0xA0);
    const ByteArray block = ISO9796V2Padding(128).pad(hash);
    ASSERT_EQ(block.size(), 128u);
    EXPECT_EQ(block.at(0), 0x60);
    // For a 20-byte hash in 128 bytes: header at 0, zeros at 1 to 97, marker 01 at 98, eight
    // random bytes at 99 to 106, hash at 107 to 126, trailer at 127.
    EXPECT_EQ(block.subArray(1, 97), ByteArray(97, 0x00));
    EXPECT_EQ(block.at(98), 0x01);
    EXPECT_EQ(block.subArray(107, 20), hash);
    EXPECT_EQ(block.at(127), 0xBC);
    // The random part changes from block to block.
    const ByteArray again = ISO9796V2Padding(128).pad(hash);
    EXPECT_NE(block.subArray(99, 8), again.subArray(99, 8));

    // Header, random part, hash and trailer make 1 + 8 + 118 + 1 = 128, which leaves no byte for a
    // separate marker. Its bit moves into the header, turning 60 into 61; a hash of 119 bytes no
    // longer fits.
    EXPECT_EQ(ISO9796V2Padding(128).pad(counting(118, 1)).at(0), 0x61);
    expectMessage<PaddingException>([] { ISO9796V2Padding(128).pad(counting(119, 1)); }, 154);
}

TEST(ISO9796V2Padding, BlocksCompareWithoutTheirRandomPart)
{
    const ByteArray hash = counting(32, 0x10);
    const ByteArray a = ISO9796V2Padding(96).pad(hash);
    const ByteArray b = ISO9796V2Padding(96).pad(hash);
    // Must hold first: with identical blocks the next check would not show that the random part is
    // ignored.
    ASSERT_NE(a, b);
    EXPECT_TRUE(compareIso9796V2Blocks(a, b));

    // Flips one bit in a copy of b. With 96 bytes and a 32-byte hash, the zeros are at 1 to 53,
    // the marker at 54, the random part at 55 to 62 and the hash at 63 to 94, so 96 - 33 - 4 = 59
    // hits the random part.
    auto changed = [&](uint32_t position) {
        ByteArray c(b);
        c.at(position) ^= 0x04;
        return c;
    };
    EXPECT_FALSE(compareIso9796V2Blocks(a, changed(95)));         // trailer
    EXPECT_FALSE(compareIso9796V2Blocks(a, changed(70)));         // hash
    EXPECT_FALSE(compareIso9796V2Blocks(a, changed(0)));          // header
    EXPECT_FALSE(compareIso9796V2Blocks(a, changed(20)));         // zero run before the marker
    EXPECT_TRUE(compareIso9796V2Blocks(a, changed(96 - 33 - 4))); // random part
    EXPECT_FALSE(compareIso9796V2Blocks(a, a.subArray(0, 95)));
    // Equal bytes are not enough: two identical inputs that lack the block structure still do not
    // match.
    EXPECT_FALSE(compareIso9796V2Blocks(hex("0000"), hex("0000")));
}

TEST(ISO9796V1Padding, RepresentativeOfAShortKeyWorkedByHand)
{
    // k = 64, hash 01 02 03 04: hash bytes alternate with their shadows
    // (S(0) = E), the length marker flips bit 0 of the top byte's shadow,
    // the top bits become 01, the last nibble becomes 6.
    EXPECT_EQ(ISO9796V1Padding(64).pad(hex("01020304")), hex("6201E502E803E946"));
    // k = 65: one byte more, the representative's top bit lands in the
    // second byte and the first byte is zero.
    EXPECT_EQ(ISO9796V1Padding(65).pad(hex("01020304")), hex("00E201E502E803E946"));
}

TEST(ISO9796V1Padding, ShapeForA1024BitKeyAndLimits)
{
    const ByteArray representative = ISO9796V1Padding(1024).pad(counting(20, 0x31));
    ASSERT_EQ(representative.size(), 128u);
    EXPECT_EQ(representative.at(127) & 0x0F, 0x06);
    // The top two bits are 01, so the first byte lies between 40 and 7F whatever the hash is.
    EXPECT_GE(representative.at(0), 0x40);
    EXPECT_LE(representative.at(0), 0x7F);
    // Every hash byte is paired with a shadow byte, so 64 bytes fill the 128 exactly. 65 bytes and
    // an empty hash are both refused with the same message.
    EXPECT_EQ(ISO9796V1Padding(1024).pad(counting(64, 1)).size(), 128u);
    expectMessage<PaddingException>([] { ISO9796V1Padding(1024).pad(counting(65, 1)); }, 227);
    expectMessage<PaddingException>([] { ISO9796V1Padding(1024).pad(ByteArray()); }, 227);
}

TEST(AnnexA, MinimumComplementAndRecover)
{
    const ISO9796V2AnnexA annex;
    const ByteArray n = hex("B5");                     // 181, least significant byte first
    EXPECT_EQ(annex.minimum(n, hex("64")), hex("51")); // 100 > 90: 181 - 100
    EXPECT_EQ(annex.minimum(n, hex("5A")), hex("5A")); // 90 = floor(181 / 2)
    // Unlike minimum, complement subtracts even when the value is already the smaller one: 181 -
    // 16 = 165 = A5.
    EXPECT_EQ(annex.complement(n, hex("10")), hex("A5"));
    // The value must be below the modulus: B5 equals it and C0 = 192 exceeds it.
    for (const char* value : {"B5", "C0"}) {
        expectMessage<ParameterException>([&] { annex.minimum(n, hex(value)); }, 313);
    }
    // The modulus arrives reversed and the result is minimal.
    EXPECT_EQ(annex.complement(hex("2301"), hex("0100")), hex("23"));

    // recover takes the modulus most significant byte first.
    EXPECT_EQ(annex.recover(hex("0123"), hex("3C")), hex("3C"));
    // 291 - 231 = 60, so E7 and 3C are complements. Both lead back to 3C, which ends in C like the
    // trailer BC; for annex1 below, 237 and 54 both lead to 36, which ends in 6 like a version 1
    // representative.
    EXPECT_EQ(annex.recover(hex("0123"), hex("E7")), hex("3C"));
    const ISO9796V1AnnexA annex1;
    EXPECT_EQ(annex1.recover(hex("0123"), hex("36")), hex("36"));
    EXPECT_EQ(annex1.recover(hex("0123"), hex("ED")), hex("36"));
}

TEST(Padding, FFPaddingLayouts)
{
    // Fills up to 16 bytes with FF and a last byte that counts the padding including itself: 3
    // data bytes + 12 FF + 0D, where 0D = 13.
    ByteArray three = Padding::addFFPadding(hex("010203"));
    EXPECT_EQ(three, hex("010203FFFFFFFFFFFFFFFFFFFFFFFF0D"));
    EXPECT_EQ(Padding::addFFPadding(counting(8, 1)).subArray(8, 8), hex("FFFFFFFFFFFFFF08"));
    const ByteArray thirteen = counting(13, 1);
    const ByteArray padded = Padding::addFFPadding(thirteen);
    EXPECT_EQ(padded.size(), 16u);
    EXPECT_EQ(padded.subArray(13, 3), hex("FFFF03"));
    EXPECT_EQ(Padding::removeFFPadding(padded), thirteen);
    EXPECT_EQ(Padding::removeFFPadding(three), hex("010203"));

    ByteArray broken(padded);
    broken.at(14) = 0xFE;
    expectMessage<PaddingException>([&] { Padding::removeFFPadding(broken); }, 202);
    // 0x11 = 17 is more than the 16 bytes present. The FE from the previous step is still in
    // place, yet message 334 comes instead of 202, so the count is judged before the filler.
    broken.at(15) = 0x11;
    expectMessage<PaddingException>([&] { Padding::removeFFPadding(broken); }, 334);
    expectMessage<ParameterException>([] { Padding::removeFFPadding(ByteArray()); }, 54);
}

TEST(Padding, BlockPaddingLayouts)
{
    // Data that already ends on an 8-byte boundary gets a whole extra block, so the last byte can
    // be read as a count in every case.
    EXPECT_EQ(Padding::addBlockPadding(counting(8, 1)).subArray(8, 8), ByteArray(8, 0x08));
    EXPECT_EQ(Padding::addBlockPadding(hex("0102030405")), hex("0102030405030303"));
    EXPECT_EQ(Padding::removeBlockPadding(hex("0102030405030303")), hex("0102030405"));
    // Three impossible counts: 0, 9 (more than a block) and 4 in data of only two bytes.
    for (const char* bad : {"0102030405060700", "0102030405060709", "0104"}) {
        expectMessage<PaddingException>([&] { Padding::removeBlockPadding(hex(bad)); }, 322);
    }
    expectMessage<ParameterException>([] { Padding::removeBlockPadding(ByteArray()); }, 54);
}

TEST(RSASSAPSSPadding, EncodingLengthTrailerAndFreshSalt)
{
    const ByteArray hash = sha256(ByteArray(std::string_view("document")));
    const auto& key2048 = ZsTest::rsaTestKey(2048);
    const OpensslRsaPtr rsa(key2048.publicKey);
    const ByteArray encoded = RSASSAPSSPadding().pad(rsa, hash);
    ASSERT_EQ(encoded.size(), 256u);
    EXPECT_EQ(encoded.at(255), 0xBC);
    // The encoding covers one bit less than the modulus, here 2047 bits, so the top bit stays
    // clear and the value is below the modulus.
    EXPECT_EQ(encoded.at(0) & 0x80, 0);
    EXPECT_NE(encoded, RSASSAPSSPadding().pad(rsa, hash));

    const auto& key2049 = ZsTest::rsaTestKey(2049);
    const ByteArray longer = RSASSAPSSPadding().pad(key2049.openssl.get(), hash);
    // With 2049 bits the encoding needs 2048 bits, or 256 bytes, one less than the modulus; a
    // leading zero byte makes up the difference.
    ASSERT_EQ(longer.size(), 257u);
    EXPECT_EQ(longer.at(0), 0x00);
    EXPECT_EQ(longer.at(256), 0xBC);
}

TEST(RSASSAPSSPadding, RefusesShortHashesAndShortKeys)
{
    const OpensslRsaPtr rsa(ZsTest::rsaTestKey(1024).publicKey);
    // A 1024-bit key has room enough here, so it is the 20-byte hash itself that is refused.
    expectMessage<PaddingException>([&] { RSASSAPSSPadding().pad(rsa, ByteArray(20, 0x01)); }, 395);
    // 512 bits leave no room for a 32-byte hash and a 32-byte salt.
    const OpensslRsaPtr tiny(ZsTest::rsaTestKey(512).publicKey);
    // The encoding would need 32 + 32 + 2 = 66 bytes, but 512 bits give 64.
    expectMessage<PaddingException>([&] { RSASSAPSSPadding().pad(tiny, ByteArray(32, 0x01)); },
                                    395);
    expectMessage<PaddingException>(
        [&] { RSASSAPSSPadding().pad(OpensslRsaPtr(RsaPublicKey()), ByteArray(32, 0x01)); }, 395);
}
