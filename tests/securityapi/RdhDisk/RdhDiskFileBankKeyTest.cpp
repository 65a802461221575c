/*
 * Checks the record that stores a bank's public key in a disk key file. One record is compared
 * with a hand-written hex layout, a 1024-bit key confirms the offsets and total length, and
 * damaged or unsuitable input must be refused with the right message. Both variants share the
 * layout, so a record written by the RDH-2 class is read by the RDH-10 class.
 */
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Common/Messages/Messages.h"
#include "Rdh10Disk/Rdh10DiskFileBankKey.h"
#include "Rdh2Disk/Rdh2DiskFileBankKey.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

// Counts bytes, not hex digits: each blank adds the two digits "20".
std::string blanks(size_t count)
{
    std::string hex;
    for (size_t i = 0; i < count; ++i) {
        hex += "20";
    }
    return hex;
}

// Country 280, bank code 12030000, signing key version 3 number 1, name
// "S1", modulus 0A0B0C and exponent 010001.
const std::string kGolden = "323830" + std::string("3132303330303030") + blanks(22) + "02000300" +
                            "0100" + "5331" + blanks(28) + "03000C0B0A" + "0300010001";

// The same values as in kGolden. Key type 1 is stored as 00 at offset 34, and the modulus is
// stored last byte first, so 0A0B0C becomes 0C0B0A. The exponent 010001 reads the same in both
// directions and says nothing about its order.
Rdh2DiskFileBankKey goldenKey()
{
    return Rdh2DiskFileBankKey("280", "12030000", 1, 3, 1, "S1", ByteArray::fromHex("0A0B0C"),
                               ByteArray::fromHex("010001"));
}

RdhTlvCodec::Element bankKeyElement(const ByteArray& value)
{
    return {RdhTlvCodec::bankKeyTag(), value};
}

} // namespace

TEST(RdhDiskFileBankKey, WritesTheStoredLayoutAndReadsItBack)
{
    const ByteArray value = goldenKey().encode();
    EXPECT_EQ(value.toHexString(), kGolden);

    Rdh10DiskFileBankKey read;
    read.parse(bankKeyElement(value));
    EXPECT_EQ(read.getCountryCode().toStdString(), "280");
    // The bank code comes back padded to its 30 bytes, so compare it with the blanks included.
    EXPECT_EQ(read.getBankCode().toStdString(), "12030000" + std::string(22, ' '));
    EXPECT_EQ(read.getKeyType(), 1);
    EXPECT_EQ(read.getKeyVersion(), 3);
    EXPECT_EQ(read.getKeyNumber(), 1);
    EXPECT_EQ(read.getModulus().toHexString(), "0A0B0C");
    EXPECT_EQ(read.getExponent().toHexString(), "010001");
    EXPECT_EQ(read.encode(), value);

    // Bytes after the exponent are ignored.
    ByteArray longer(value);
    longer.append(ByteArray::fromHex("FFFF"));
    read.parse(bankKeyElement(longer));
    EXPECT_EQ(read.encode(), value);
}

// The modulus length stands at offset 69 and the modulus at 71, so the total is 71 + 128 + 2 + 3 =
// 204. Key type 2 is stored as 01.
TEST(RdhDiskFileBankKey, A1024BitKeyTakes204Bytes)
{
    const RsaPrivateKey& key = ZsTest::rsaTestKey(1024).privateKey;
    const Rdh2DiskFileBankKey record("280", "12030000", 2, 1, 1, "V1", key.getModulus(),
                                     key.getPublicExponent());
    const ByteArray value = record.encode();
    ASSERT_EQ(value.size(), 204u);
    EXPECT_EQ(value.at(34), 0x01);
    EXPECT_EQ(value.getUInt16LE(69), 128);
    EXPECT_EQ(value.at(71), key.getModulus().at(127));
    Rdh2DiskFileBankKey read;
    read.parse(bankKeyElement(value));
    EXPECT_EQ(read.getModulus(), key.getModulus());
    EXPECT_EQ(read.getKeyType(), 2);
}

TEST(RdhDiskFileBankKey, RefusesDamagedRecordsAndUserKeys)
{
    const ByteArray good = goldenKey().encode();
    // Copies the good record and replaces one byte, so each refusal has a single cause.
    auto changed = [&](uint32_t offset, unsigned char byte) {
        ByteArray value(good);
        value.at(offset) = byte;
        return value;
    };
    EXPECT_EQ(messageOf<InitMediaException>(
                  [&] { Rdh2DiskFileBankKey().parse(bankKeyElement(changed(33, 0x00))); }),
              formatMessage(393));
    EXPECT_EQ(messageOf<InitMediaException>(
                  [&] { Rdh2DiskFileBankKey().parse(bankKeyElement(changed(34, 0x02))); }),
              formatMessage(291));
    EXPECT_EQ(messageOf<TagNotFoundException>([&] {
                  Rdh2DiskFileBankKey().parse({RdhTlvCodec::keyEntryTag(), good});
              }),
              formatMessage(502));
    // The cuts end in the bank code, in the key name, between the two bytes of the modulus length,
    // inside the modulus, and one byte before the end of the exponent.
    for (const uint32_t cut : {10u, 40u, 70u, 73u, good.size() - 1}) {
        EXPECT_THROW(Rdh2DiskFileBankKey().parse(bankKeyElement(good.subArray(0, cut))),
                     ParameterException)
            << cut;
    }
    EXPECT_EQ(messageOf<ParameterException>(
                  [] { Rdh2DiskFileBankKey("280", "1", 0, 1, 1, "", ByteArray(), ByteArray()); }),
              formatMessage(13));
    EXPECT_EQ(messageOf<ParameterException>(
                  [] { Rdh2DiskFileBankKey("2800", "1", 1, 1, 1, "", ByteArray(), ByteArray()); }),
              formatMessage(51));
    EXPECT_EQ(messageOf<SecurityFileException>([] { (void)Rdh2DiskFileBankKey().getKeyType(); }),
              formatMessage(370));
    // Lengths take two bytes, so 65535 is the largest that fits and 65536 has to be refused, not
    // wrapped to 0.
    EXPECT_THROW(
        Rdh2DiskFileBankKey("280", "1", 1, 1, 1, "", ByteArray(65536, 1), ByteArray()).encode(),
        ParameterException);
}
