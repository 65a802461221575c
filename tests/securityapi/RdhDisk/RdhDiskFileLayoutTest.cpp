/*
 * Checks how a whole key file is put together from tagged elements, taken apart again and
 * protected by its MAC. The helpers build header and element bytes by hand, so split can be fed
 * files that write would not produce: doubled, absent or unknown elements. split needs a header
 * object of the right variant and fills it while it collects the other elements; the MAC is a
 * separate step, done by macMatches with a key derived from password, salt and iteration count.
 * The last test repeats key derivation and MAC with the openssl program.
 */
#include "RdhDisk/RdhDiskFileLayout.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Messages/Messages.h"
#include "Rdh10Disk/Rdh10DiskFileHeader.h"
#include "Rdh2Disk/Rdh2DiskFileHeader.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;
using Variant = RdhKeyDerivation::Variant;

namespace {

const ByteArray kSalt = ByteArray::fromHex("0F0E0D0C0B0A09080706050403020100F1F2F3F4");
const ByteArray kPassword{std::string_view("Pa55 wort")};

// Header bytes of the variant: a prefix of 2 or 4 bytes, the 20-byte salt and a count, 26 or 28
// bytes in all. The count 10 27 00 00, least significant byte first, is 0x2710 = 10000, the same
// number the tests hand to the key derivation.
ByteArray headerValue(Variant variant)
{
    const ByteArray prefix = ByteArray::fromHex(variant == Variant::Rdh2 ? "0100" : "0A000100");
    ByteArray value(prefix);
    value.append(kSalt);
    value.append(ByteArray::fromHex("10270000"));
    return value;
}

ByteArray element(const char* tag, const ByteArray& value)
{
    return RdhTlvCodec::encode(value, ByteArray(std::string_view(tag)));
}

const ByteArray kDate{std::string_view("20240305070809")};

struct SplitCase {
    const char* name;
    std::vector<const char*> tags; // "VN", "RD", "DM" in file order
    const char* missing;           // the placeholder of message 448, or ""
};

// A doubled element gives the same placeholder as an absent one. The first column also becomes the
// gtest case name, so it has to be unique and free of blanks and punctuation.
const SplitCase kSplitCases[] = {
    {"Complete", {"VN", "RD", "DM"}, ""},
    {"NoHeader", {"RD", "DM"}, "tlvHead"},
    {"TwoHeaders", {"VN", "VN", "RD", "DM"}, "tlvHead"},
    {"NoDate", {"VN", "DM"}, "tlvDate"},
    {"TwoDates", {"VN", "RD", "RD", "DM"}, "tlvDate"},
    {"NoMac", {"VN", "RD"}, "tlvMac"},
    {"TwoMacs", {"VN", "RD", "DM", "DM"}, "tlvMac"},
};

class RdhDiskFileLayoutSplit : public testing::TestWithParam<SplitCase> {};

} // namespace

TEST_P(RdhDiskFileLayoutSplit, NeedsExactlyOneHeaderDateAndMac)
{
    const SplitCase& c = GetParam();
    ByteArray file;
    for (const char* tag : c.tags) {
        const std::string t(tag);
        file.append(element(tag, t == "VN"   ? headerValue(Variant::Rdh2)
                                 : t == "RD" ? kDate
                                             : ByteArray(20, 1)));
    }
    Rdh2DiskFileHeader header;
    if (*c.missing == '\0') {
        // split gets no key and does not judge the MAC: twenty bytes of 0x01 are accepted as the
        // DM value here. A caller has to ask macMatches as well.
        const auto parts = RdhDiskFileLayout::split(file, header);
        EXPECT_EQ(parts.date.value, kDate);
        EXPECT_EQ(header.getSalt(), kSalt);
        EXPECT_TRUE(parts.bankConnections.empty());
        EXPECT_TRUE(parts.bankKeys.empty());
        return;
    }
    EXPECT_EQ(messageOf<SecurityFileException>([&] { RdhDiskFileLayout::split(file, header); }),
              formatMessage(MessageId::ErrorReadingSecurityFileTag, c.missing));
}

INSTANTIATE_TEST_SUITE_P(Cases, RdhDiskFileLayoutSplit, testing::ValuesIn(kSplitCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(RdhDiskFileLayout, HeaderIsCheckedBeforeTheDate)
{
    ByteArray bad = ByteArray::fromHex("0200");
    bad.append(kSalt);
    bad.append(ByteArray::fromHex("10270000"));
    // The file holds nothing but a header with version bytes 02 00, so date and MAC are absent
    // too. Getting the version message instead of the one for tlvDate shows that the header is
    // parsed before the other elements are counted.
    const ByteArray file = element("VN", bad);
    Rdh2DiskFileHeader header;
    EXPECT_EQ(messageOf<InitMediaException>([&] { RdhDiskFileLayout::split(file, header); }),
              formatMessage(MessageId::InvalidDiskVersion));
}

TEST(RdhDiskFileLayout, WrittenFileReadsBackAndPassesItsMac)
{
    for (const Variant variant : {Variant::Rdh2, Variant::Rdh10}) {
        const RdhKeyDerivation derivation(variant);
        const ByteArray macKey = derivation.deriveMacKey(kPassword, kSalt, 10000);
        const std::vector<ByteArray> connections{ByteArray(std::string_view("first")),
                                                 ByteArray(std::string_view("second"))};
        const std::vector<ByteArray> bankKeys{ByteArray(std::string_view("bank key"))};
        const ByteArray file = RdhDiskFileLayout::write(headerValue(variant), connections, bankKeys,
                                                        kDate, macKey, derivation);

        std::unique_ptr<RdhDiskFileHeader> header;
        if (variant == Variant::Rdh2) {
            header = std::make_unique<Rdh2DiskFileHeader>();
        } else {
            header = std::make_unique<Rdh10DiskFileHeader>();
        }
        const auto parts = RdhDiskFileLayout::split(file, *header);
        ASSERT_EQ(parts.bankConnections.size(), 2u);
        // The second connection is compared, because with two of them this also fixes that split
        // keeps the file order.
        EXPECT_EQ(parts.bankConnections[1].value, connections[1]);
        ASSERT_EQ(parts.bankKeys.size(), 1u);
        EXPECT_EQ(parts.bankKeys[0].value, bankKeys[0]);
        EXPECT_EQ(header->encode(), headerValue(variant));
        EXPECT_TRUE(RdhDiskFileLayout::macMatches(file, parts.mac.value, macKey, derivation));
        // The same file and MAC with a key from an empty password must fail, otherwise macMatches
        // could be ignoring its key.
        EXPECT_FALSE(RdhDiskFileLayout::macMatches(
            file, parts.mac.value, derivation.deriveMacKey(ByteArray(), kSalt, 10000), derivation));

        // Byte for byte again from the parts read.
        std::vector<ByteArray> readConnections;
        for (const auto& e : parts.bankConnections) {
            readConnections.push_back(e.value);
        }
        // Elements carry no state beyond their values: writing the parts that were read, with the
        // same MAC key, has to reproduce the file including its MAC.
        EXPECT_EQ(RdhDiskFileLayout::write(header->encode(), readConnections, {bankKeys[0]},
                                           parts.date.value, macKey, derivation),
                  file);
    }
}

TEST(RdhDiskFileLayout, MacCoversEverythingInFrontOfTheLastElement)
{
    const RdhKeyDerivation derivation(Variant::Rdh2);
    const ByteArray macKey = derivation.deriveMacKey(kPassword, kSalt, 10000);
    const ByteArray file =
        RdhDiskFileLayout::write(headerValue(Variant::Rdh2), {}, {}, kDate, macKey, derivation);
    Rdh2DiskFileHeader header;
    const ByteArray mac = RdhDiskFileLayout::split(file, header).mac.value;

    // An unknown element in front of the MAC is covered by it.
    ByteArray withUnknown = file.subArray(0, file.size() - 24);
    // The 24 bytes dropped from the end were the old DM element, 2 bytes of tag, 2 of length and a
    // 20-byte MAC. The unknown element takes its place, and a new DM element is then added behind
    // it.
    withUnknown.append(element("XX", ByteArray(std::string_view("?"))));
    const ByteArray coveredMac = derivation.computeMac(macKey, withUnknown);
    withUnknown.append(element("DM", coveredMac));
    EXPECT_TRUE(RdhDiskFileLayout::macMatches(withUnknown, coveredMac, macKey, derivation));
    EXPECT_FALSE(RdhDiskFileLayout::macMatches(withUnknown, mac, macKey, derivation));

    // The right MAC no longer passes once the DM element is not last.
    ByteArray notLast(file);
    notLast.append(element("XX", ByteArray(std::string_view("?"))));
    EXPECT_EQ(RdhDiskFileLayout::split(notLast, header).mac.value, mac);
    // macMatches leaves out the last element, whatever its tag. Here that is XX, so the DM element
    // itself falls into the covered range and the result differs, although split still finds the
    // MAC.
    EXPECT_FALSE(RdhDiskFileLayout::macMatches(notLast, mac, macKey, derivation));
}

TEST(RdhDiskFileLayout, OpensslDerivesTheSameKeysAndMac)
{
    const std::string password = kPassword.toStdString();
    for (const Variant variant : {Variant::Rdh2, Variant::Rdh10}) {
        const char* digest = variant == Variant::Rdh2 ? "SHA1" : "SHA256";
        const RdhKeyDerivation derivation(variant);
        const RdhKeyDerivation::FileKeys keys = derivation.deriveKeys(kPassword, kSalt, 10000);
        // Each key is compared with a PBKDF2 run of its own. Password, salt and count are the same
        // for both, and the length is taken from the key under test.
        for (const ByteArray* key : {&keys.cipherKey, &keys.macKey}) {
            EXPECT_EQ(ZsTest::opensslValue({"kdf", "-keylen", std::to_string(key->size()),
                                            "-kdfopt", std::string("digest:") + digest, "-kdfopt",
                                            "pass:" + password, "-kdfopt",
                                            "hexsalt:" + kSalt.toHexString(), "-kdfopt",
                                            "iter:10000", "PBKDF2"}),
                      key->toHexString());
        }
        const ByteArray file = RdhDiskFileLayout::write(headerValue(variant),
                                                        {ByteArray(std::string_view("connection"))},
                                                        {}, kDate, keys.macKey, derivation);
        // Everything in front of the closing DM element is covered: its 4 bytes of tag and length
        // and the MAC, 20 bytes for Rdh2 and 32 for Rdh10, are taken off the file size. The MAC
        // value itself then starts at covered + 4.
        const uint32_t covered = file.size() - 4 - derivation.getMacLength();
        EXPECT_EQ(ZsTest::opensslValue({"mac", "-digest", digest, "-macopt",
                                        "hexkey:" + keys.macKey.toHexString(), "HMAC"},
                                       file.subArray(0, covered).toStdString()),
                  file.subArray(covered + 4, derivation.getMacLength()).toHexString());
    }
}
