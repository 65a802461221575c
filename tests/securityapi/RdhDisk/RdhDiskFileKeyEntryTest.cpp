/*
 * Checks that an RSA key entry of the key file survives encoding and parsing in two variants, key
 * numbers 2 and 10. A helper fills in an entry, encode turns it into fixed fields, exponent,
 * modulus and an encrypted private part, and parse on a fresh entry must take the same bytes back.
 * Other tests damage those bytes one field at a time, or leave out values that encode needs. The
 * last one lets the openssl program decrypt the private part, so the format is not checked against
 * its own reader alone.
 */
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Rdh10Disk/Rdh10DiskFileKeyEntry.h"
#include "Rdh2Disk/Rdh2DiskFileKeyEntry.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

ByteArray cipherKey()
{
    ByteArray key = ByteArray::fromHex("0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
    key.setSensitive();
    return key;
}

// Yields an empty entry. Any number other than 2 gives the Rdh10 class, so a further key number
// needs its own branch here.
std::unique_ptr<RdhDiskFileKeyEntry> entryFor(uint16_t keyNumber)
{
    if (keyNumber == 2) {
        return std::make_unique<Rdh2DiskFileKeyEntry>();
    }
    return std::make_unique<Rdh10DiskFileKeyEntry>();
}

std::unique_ptr<RdhDiskFileKeyEntry> signingEntry(uint16_t keyNumber)
{
    auto entry = entryFor(keyNumber);
    entry->setKeyUsage(RdhDiskFileKeyEntry::kSigningKey);
    // Two different bytes make the byte order visible in the encoded value; 0x0101 would look the
    // same either way round.
    entry->setKeyVersion(0x0102);
    entry->setPrivateKey(ZsTest::rsaTestKey(1024).privateKey);
    return entry;
}

RdhTlvCodec::Element seElement(const ByteArray& value)
{
    return {RdhTlvCodec::keyEntryTag(), value};
}

std::string hexOf(ByteArray bytes, bool reversed)
{
    if (reversed) {
        bytes.reverse();
    }
    return bytes.toHexString();
}

} // namespace

TEST(RdhDiskFileKeyEntry, RoundTripsByteForByteInBothVariants)
{
    for (const uint16_t keyNumber : {2, 10}) {
        const auto entry = signingEntry(keyNumber);
        const ByteArray value = entry->encode(cipherKey());
        // RFU, usage, key number, then the version 0x0102 as 02 01.
        EXPECT_EQ(value.subArray(0, 6).toHexString(),
                  keyNumber == 2 ? "020002000201" : "02000A000201");
        EXPECT_EQ(value.subArray(6, 5).toHexString(), "0300010001");

        const auto read = entryFor(keyNumber);
        read->parse(seElement(value), cipherKey());
        EXPECT_TRUE(*read == *entry);
        EXPECT_EQ(read->getKeyVersion(), 0x0102u);
        EXPECT_EQ(read->getKeyUsage(), RdhDiskFileKeyEntry::kSigningKey);
        EXPECT_EQ(read->getModulus(), ZsTest::rsaTestKey(1024).privateKey.getModulus());
        EXPECT_TRUE(read->getPrivateKey().getPrime1().isSensitive());
        // Encoding again must give equal bytes, so nothing random, such as filler in the padding,
        // may enter the encrypted part.
        EXPECT_EQ(read->encode(cipherKey()), value);
    }
}

TEST(RdhDiskFileKeyEntry, ParseRefusesDamagedEntries)
{
    const ByteArray good = signingEntry(2)->encode(cipherKey());
    auto changed = [&](uint32_t offset, const char* hex) {
        ByteArray value(good);
        value.replace(offset, ByteArray::fromHex(hex));
        return value;
    };
    // The exponent 01 00 01 stored as the four bytes 01 00 01 00.
    ByteArray longExponent = good.subArray(0, 6);
    longExponent.append(ByteArray::fromHex("040001000100"));
    // Offset 11 is where the modulus length starts: 6 bytes of fixed fields, 2 of exponent length
    // and 3 of exponent.
    longExponent.append(good.subArray(11, good.size() - 11));

    struct Case {
        const char* name;
        ByteArray value;
        int message;
    };
    const Case initCases[] = {
        {"rfu", changed(0, "03"), 394},
        {"usage 2", changed(1, "02"), 529},
        {"key number 10", changed(2, "0A00"), 528},
        {"exponent 01 00 01 00", longExponent, 310},
    };
    for (const Case& c : initCases) {
        EXPECT_EQ(messageOf<InitMediaException>(
                      [&] { Rdh2DiskFileKeyEntry().parse(seElement(c.value), cipherKey()); }),
                  formatMessage(c.message))
            << c.name;
    }
    // Each cut leaves a part that the remaining bytes cannot fill. Of the 20 bytes in the second
    // case, 13 go up to the end of the modulus length, so 7 of 128 modulus bytes are left; with 6
    // bytes even the exponent length is gone.
    const Case parameterCases[] = {
        {"cut in the private key", good.subArray(0, good.size() - 1), 54},
        {"cut in the modulus", good.subArray(0, 20), 54},
        {"only fixed fields", good.subArray(0, 6), 54},
    };
    for (const Case& c : parameterCases) {
        EXPECT_EQ(messageOf<ParameterException>(
                      [&] { Rdh2DiskFileKeyEntry().parse(seElement(c.value), cipherKey()); }),
                  formatMessage(c.message))
            << c.name;
    }
    EXPECT_EQ(messageOf<InitMediaException>(
                  [&] { Rdh10DiskFileKeyEntry().parse(seElement(good), cipherKey()); }),
              formatMessage(528));

    ByteArray otherKey(cipherKey());
    // DES ignores the lowest bit of each key byte, so flipping 0x01 would still decrypt. With 0x02
    // the first byte goes from 01 to 03, which is a different key.
    otherKey.at(0) ^= 0x02; // not only a parity bit
    EXPECT_THROW(Rdh2DiskFileKeyEntry().parse(seElement(good), otherKey), BaseException);
}

TEST(RdhDiskFileKeyEntry, EncodeNeedsUsageKeyAndAStorableVersion)
{
    Rdh2DiskFileKeyEntry entry;
    // The usage is looked at before the key: with both unset message 289 comes first, and 373 for
    // the absent private key shows up once the usage is set.
    EXPECT_EQ(messageOf<ContentException>([&] { entry.encode(cipherKey()); }), formatMessage(289));
    entry.setKeyUsage(RdhDiskFileKeyEntry::kCipherKey);
    EXPECT_EQ(messageOf<ContentException>([&] { entry.encode(cipherKey()); }), formatMessage(373));
    entry.setPrivateKey(ZsTest::rsaTestKey(1024).privateKey);
    // 65535 is the largest version that two bytes can hold. The setter takes 65536 as well; it is
    // encode that refuses it.
    entry.setKeyVersion(65535);
    EXPECT_EQ(entry.encode(cipherKey()).subArray(4, 2).toHexString(), "FFFF");
    entry.setKeyVersion(65536);
    EXPECT_NE(messageOf<ParameterException>([&] { entry.encode(cipherKey()); }), "");
}

TEST(RdhDiskFileKeyEntry, OpensslDecryptsTheReversedCipherText)
{
    const std::string openssl = Platform::findExecutable("openssl");
    ASSERT_FALSE(openssl.empty());
    const RsaPrivateKey& key = ZsTest::rsaTestKey(1024).privateKey;
    for (const uint16_t keyNumber : {2, 10}) {
        const ByteArray value = signingEntry(keyNumber)->encode(cipherKey());
        // Walks to the private part: 11 bytes of fixed fields and exponent, then 2 + 128 for a
        // 1024-bit modulus. Its length field is therefore at 141 and the cipher text starts at
        // 143.
        uint32_t position = 6 + 2 + 3;
        position += 2 + value.getUInt16LE(position); // the modulus
        const uint32_t length = value.getUInt16LE(position);
        ByteArray cipherText = value.subArray(position + 2, length);
        EXPECT_EQ(position + 2 + length, value.size());
        cipherText.reverse();

        // With -nopad openssl leaves the padding in its output, so the last byte can be read and
        // checked below.
        const Platform::ChildProcessResult result = Platform::runChildProcess(
            {openssl, "enc", "-d", "-des-ede3-cbc", "-K", cipherKey().toHexString(), "-iv",
             "0000000000000000", "-nopad"},
            cipherText.toStdString(), true);
        ASSERT_EQ(result.exitCode, 0);
        const ByteArray plain(result.output.data(), static_cast<uint32_t>(result.output.size()));
        ASSERT_EQ(plain.size(), length);
        const unsigned char pad = plain.at(plain.size() - 1);
        ASSERT_TRUE(pad >= 1 && pad <= 8);

        // Seven components, each length and bytes least significant first.
        uint32_t at = 0;
        for (const ByteArray& component :
             {key.getModulus(), key.getPrime1(), key.getPrime2(), key.getExponent1(),
              key.getExponent2(), key.getCrtFactorP(), key.getCrtFactorQ()}) {
            ASSERT_EQ(plain.getUInt16LE(at), component.size());
            EXPECT_EQ(hexOf(plain.subArray(at + 2, component.size()), true),
                      hexOf(component, false));
            at += 2 + component.size();
        }
        // The last byte counts the padding bytes behind the seventh component. With a 128-byte
        // modulus and six values of 64 bytes the components take 130 + 6 * 66 = 526 bytes, and a
        // padding of 2 fills them up to 528, a multiple of 8.
        EXPECT_EQ(at + pad, plain.size());
    }
}
