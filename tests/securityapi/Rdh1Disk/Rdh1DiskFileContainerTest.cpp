/*
 * Checks how an RDH1 key file is put together and protected, from single TLV elements up to the
 * MAC key. Elements with a one-byte tag and a two-byte length are wrapped in an F1 envelope that
 * holds the version, key rings, connections, bank keys, timestamp and MAC. split() takes such a
 * file apart and macMatches() then checks the MAC over the envelope it returned. The last tests
 * cover the derivation chain: user id to key name, password and name to password key, password key
 * and constant to MAC key. Expected values come from literal bytes, the library's primitives or
 * the openssl program.
 */
#include "Common/Crypto/Des.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Common/Messages/Messages.h"
#include "Rdh1Disk/Rdh1DiskFileFileVersion.h"
#include "Rdh1Disk/Rdh1DiskFileLayout.h"
#include "Rdh1Disk/Rdh1DiskFileMac.h"
#include "Rdh1Disk/Rdh1DiskFileTimestamp.h"
#include "Rdh1Disk/Rdh1Protection.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

// Sixteen bytes, used by the retail MAC as two DES keys of eight bytes each.
const ByteArray kMacKey = ByteArray::fromHex("1F2E3D4C5B6A79880123456789ABCDEF");

ByteArray hex(std::string_view text)
{
    return ByteArray::fromHex(text);
}

// Works on a copy because addRdh1TlvHeader puts the header in front of the bytes it is given.
ByteArray element(unsigned char tag, const ByteArray& value)
{
    ByteArray bytes(value);
    addRdh1TlvHeader(bytes, tag);
    return bytes;
}

ByteArray concat(std::initializer_list<ByteArray> parts)
{
    ByteArray all;
    for (const ByteArray& part : parts) {
        all.append(part);
    }
    return all;
}

const ByteArray& timestampValue()
{
    // Built on first use, so the value is ready when the initialiser of kTimestamp calls this
    // function. The fixed time keeps files from newFile() identical from call to call.
    static const ByteArray value(std::string("20261219123456"));
    return value;
}

// The smallest file write() produces: no rings, connections or bank keys, just version, timestamp
// and MAC.
ByteArray newFile()
{
    return Rdh1DiskFileLayout::write({}, {}, {}, timestampValue(), kMacKey);
}

std::string splitFailure(const ByteArray& file)
{
    return messageOf<SecurityFileException>([&] { Rdh1DiskFileLayout::split(file); });
}

std::string tagMessage(const char* tag)
{
    return formatMessage(MessageId::ErrorReadingSecurityFileTag, tag);
}

// The envelope around these elements, with a MAC of the writer's rule.
ByteArray envelopeOf(const ByteArray& content)
{
    ByteArray file = element(kRdh1FileTag, content);
    // The last eight bytes are replaced by the MAC of what precedes them. This is the MAC's value
    // only if the MAC element stands last in the content.
    const uint32_t covered = file.size() - 8;
    file.replace(covered, Des::computeRetailMac(kMacKey, file.subArray(0, covered)));
    return file;
}

const ByteArray kVersion = element(kRdh1FileVersionTag, hex("0102"));
const ByteArray kTimestamp = element(kRdh1TimestampTag, timestampValue());
// The zero bytes reserve room for the value that envelopeOf() computes.
const ByteArray kMac = element(kRdh1MacTag, ByteArray(8, 0));

} // namespace

TEST(Rdh1TlvCoding, FindsTheElementsOfOneTagInOrder)
{
    // The F4 element between the two F3 elements has to be skipped by its length. The two bytes at
    // the end are too few for a tag and a length and do not count as a third match.
    const ByteArray data = concat({element(0xF3, hex("01")), element(0xF4, hex("0203")),
                                   element(0xF3, hex("0405")), hex("F300")});
    const TlvElementList found = findRdh1TlvElements(data, 0xF3);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].getTag().toHexString(), "F3");
    EXPECT_EQ(found[0].getValue().toHexString(), "01");
    EXPECT_EQ(found[1].getValue().toHexString(), "0405");
    // One to three bytes after the last whole element are ignored.
    EXPECT_EQ(findRdh1TlvElements(data, 0xF4).size(), 1u);
    EXPECT_TRUE(findRdh1TlvElements(ByteArray(), 0xF3).empty());
}

TEST(Rdh1TlvCoding, ADamagedSoughtElementFailsAndAnOtherIsSteppedOver)
{
    // After a good F2 element comes an F3 element of length 0. A search for F3 refuses the empty
    // value instead of returning an empty element.
    const ByteArray emptyValue = concat({element(0xF2, hex("0102")), hex("F30000F2000101")});
    EXPECT_EQ(messageOf<ParameterException>([&] { findRdh1TlvElements(emptyValue, 0xF3); }),
              formatMessage(MessageId::EndPointerLessThanStartPointer));
    // The F3 header announces 0x10 = 16 bytes, but three follow. The search fails only if F3 is
    // the tag sought; a search for F2 still delivers its element.
    const ByteArray pastTheEnd = hex("F200020102F30010AABBCC");
    EXPECT_EQ(messageOf<ParameterException>([&] { findRdh1TlvElements(pastTheEnd, 0xF3); }),
              formatMessage(MessageId::PositionTooHighByteArray));
    EXPECT_EQ(findRdh1TlvElements(pastTheEnd, 0xF2).size(), 1u);
}

TEST(Rdh1TlvCoding, AHeaderIsTagAndBigEndianLength)
{
    // 300 is 0x012C, so the header is F5 01 2C, and the first byte of the value follows directly.
    ByteArray value(300, 0xAB);
    addRdh1TlvHeader(value, 0xF5);
    EXPECT_EQ(value.subArray(0, 4).toHexString(), "F5012CAB");
    // 0xFFFF is the largest length that two bytes can express.
    ByteArray longest(0xFFFF, 1);
    addRdh1TlvHeader(longest, 0xF1);
    EXPECT_EQ(longest.subArray(0, 3).toHexString(), "F1FFFF");
}

TEST(Rdh1TlvCoding, AValueOf65536BytesIsRefusedAndLeftAlone)
{
    ByteArray value(0x10000, 7);
    EXPECT_EQ(messageOf<ParameterException>([&] { addRdh1TlvHeader(value, 0xF1); }),
              formatMessage(MessageId::ValueTooLong));
    // The length is checked before the header is inserted, so the caller's bytes are intact after
    // the refusal.
    EXPECT_EQ(value, ByteArray(0x10000, 7));
}

TEST(Rdh1FileRecords, VersionChecksBothBytes)
{
    struct Case {
        const char* value;
        MessageId id;
    };
    // In 0103 only the second byte is wrong, in 0202 the first. The lone 01 passes the check of
    // the main version and then lacks the byte for the sub version.
    for (const Case& c : {Case{"0103", MessageId::InvalidSubVersionFile},
                          Case{"0202", MessageId::InvalidMainVersionFile},
                          Case{"01", MessageId::PositionTooHighByteArray}}) {
        Rdh1DiskFileFileVersion version;
        const TlvElement read(ByteArray(kRdh1FileVersionTag), hex(c.value));
        std::string message;
        try {
            version.decode(read);
        } catch (const BaseException& e) {
            message = e.getMessage();
        }
        EXPECT_EQ(message, formatMessage(c.id)) << c.value;
    }
    Rdh1DiskFileFileVersion version;
    // A third byte is dropped on reading and does not return on encoding.
    version.decode(TlvElement(ByteArray(kRdh1FileVersionTag), hex("0102FF")));
    EXPECT_EQ(version.encode().toHexString(), "0102");
    EXPECT_EQ(version.getMainVersion(), 1u);
    EXPECT_EQ(version.getSubVersion(), 2u);
}

TEST(Rdh1FileRecords, EachRecordRefusesAnotherTag)
{
    // Fourteen bytes are enough for each of the three records, and they start with the valid
    // version 0102. Only the tag can cause the failure.
    const TlvElement other(ByteArray(0xF4), hex("0102030405060708090A0B0C0D0E"));
    const std::string invalid = formatMessage(MessageId::TagInvalid);
    EXPECT_EQ(messageOf<TagNotFoundException>([&] { Rdh1DiskFileFileVersion().decode(other); }),
              invalid);
    EXPECT_EQ(messageOf<TagNotFoundException>([&] { Rdh1DiskFileTimestamp().decode(other); }),
              invalid);
    EXPECT_EQ(messageOf<TagNotFoundException>([&] { Rdh1DiskFileMac().decode(other); }), invalid);
}

TEST(Rdh1FileRecords, TimestampAndMacKeepTheirFieldAndRefuseShortValues)
{
    Rdh1DiskFileTimestamp timestamp;
    EXPECT_EQ(timestamp.getTimestamp(), ByteArray(14, 0));
    // Sixteen digits go in and the first 14 are kept. The MAC below likewise keeps eight of its
    // nine bytes.
    timestamp.decode(
        TlvElement(ByteArray(kRdh1TimestampTag), ByteArray(std::string_view("2026121912345699"))));
    EXPECT_EQ(timestamp.getTimestamp().toStdString(), "20261219123456");
    Rdh1DiskFileMac mac;
    EXPECT_EQ(mac.encode(), ByteArray(8, 0));
    mac.decode(TlvElement(ByteArray(kRdh1MacTag), hex("0102030405060708AA")));
    EXPECT_EQ(mac.encode().toHexString(), "0102030405060708");

    const std::string tooShort = formatMessage(MessageId::OffsetLengthBiggerThanByteArray);
    EXPECT_EQ(messageOf<ParameterException>([] {
                  // Thirteen digits, one short of the field. Short values are refused, not filled
                  // up.
                  Rdh1DiskFileTimestamp().decode(TlvElement(
                      ByteArray(kRdh1TimestampTag), ByteArray(std::string_view("2026121912345"))));
              }),
              tooShort);
    EXPECT_EQ(messageOf<ParameterException>([] {
                  Rdh1DiskFileMac().decode(TlvElement(ByteArray(kRdh1MacTag), hex("01020304")));
              }),
              tooShort);
}

TEST(Rdh1FileRecords, TimestampIsWrittenAsLocalTimeDigits)
{
    std::tm time{};
    // std::tm counts years from 1900 and months from 0. January is thus month 0 here and must be
    // written as 01, and the one-digit parts need a leading zero.
    time.tm_year = 2026 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 2;
    time.tm_hour = 3;
    time.tm_min = 4;
    time.tm_sec = 5;
    EXPECT_EQ(Rdh1DiskFileTimestamp::format(time).toStdString(), "20260102030405");
    Rdh1DiskFileTimestamp timestamp;
    // encode() takes the current time and keeps it in the record, as the last check shows.
    // Encoding thus replaces a timestamp held before.
    const ByteArray now = timestamp.encode();
    ASSERT_EQ(now.size(), 14u);
    for (uint32_t i = 0; i < now.size(); ++i) {
        EXPECT_TRUE(now.at(i) >= '0' && now.at(i) <= '9');
    }
    EXPECT_EQ(timestamp.getTimestamp(), now);
}

TEST(Rdh1FileLayout, ANewFileIs36BytesWithItsMacOverTheFirst28)
{
    const ByteArray file = newFile();
    ASSERT_EQ(file.size(), 36u);
    // The envelope length 0x21 is 33: 5 bytes for the version element, 17 for the timestamp and 11
    // for the MAC. Three header bytes make it 36.
    EXPECT_EQ(file.subArray(0, 11).toHexString(), "F10021F200020102F6000E");
    EXPECT_EQ(file.subArray(11, 14), timestampValue());
    EXPECT_EQ(file.subArray(25, 3).toHexString(), "F70008");
    ByteArray padded = file.subArray(0, 28);
    // DES works in blocks of eight, so the 28 covered bytes are filled up with zeros to 32. The
    // MAC's own tag and length, bytes 25 to 27, are among those covered.
    padded.padRight(32, 0);
    EXPECT_EQ(file.subArray(28, 8), Des::computeRetailMac(kMacKey, padded));

    const Rdh1DiskFileLayout::Parts parts = Rdh1DiskFileLayout::split(file);
    EXPECT_EQ(parts.envelope, file);
    EXPECT_TRUE(parts.userKeyRings.empty());
    EXPECT_TRUE(
        Rdh1DiskFileLayout::macMatches(parts.envelope, parts.macs.front().getValue(), kMacKey));
}

TEST(Rdh1FileLayout, TheMacIsTheOpensslProgramsRetailMac)
{
    const ByteArray file = newFile();
    const std::string k1 = kMacKey.subArray(0, 8).toHexString();
    const std::string k2 = kMacKey.subArray(8, 8).toHexString();
    ByteArray covered = file.subArray(0, 28);
    covered.padRight(32, 0);
    auto des = [](std::vector<std::string> arguments, const std::string& input) {
        // Single DES comes from the legacy provider. Once a provider is named, the default one is
        // no longer loaded by itself and has to be named too. The input already consists of whole
        // blocks, hence no padding.
        for (const char* a : {"-provider", "legacy", "-provider", "default", "-nopad"}) {
            arguments.emplace_back(a);
        }
        return ZsTest::opensslOutput(arguments, input);
    };
    // The retail MAC is a CBC chain under the first key half, whose last block is decrypted with
    // the second half and encrypted with the first again. Of the 32 bytes chained here, the last
    // block starts at 24.
    const std::string chained =
        des({"enc", "-des-cbc", "-K", k1, "-iv", "0000000000000000"}, covered.toStdString());
    const std::string mac = des({"enc", "-des-ecb", "-K", k1},
                                des({"enc", "-d", "-des-ecb", "-K", k2}, chained.substr(24)));
    EXPECT_EQ(file.subArray(28, 8).toHexString(), ByteArray(mac).toHexString());
}

TEST(Rdh1FileLayout, WritesTheRecordsInTheirOrderAndFindsThemInAnyOrder)
{
    const ByteArray file = Rdh1DiskFileLayout::write(
        {hex("A1"), hex("A2")}, {hex("B1")}, {hex("C1"), hex("C2")}, timestampValue(), kMacKey);
    EXPECT_EQ(file.subArray(0, 28).toHexString(),
              "F10035F200020102F30001A1F30001A2F40001B1F50001C1F50001C2");
    const Rdh1DiskFileLayout::Parts parts = Rdh1DiskFileLayout::split(file);
    ASSERT_EQ(parts.userKeyRings.size(), 2u);
    EXPECT_EQ(parts.userKeyRings[1].getValue().toHexString(), "A2");
    EXPECT_EQ(parts.bankConnections.size(), 1u);
    EXPECT_EQ(parts.bankKeys.size(), 2u);

    const ByteArray shuffled =
        envelopeOf(concat({element(0xF5, hex("C1")), element(0xF3, hex("A1")), kTimestamp,
                           element(0xF4, hex("B1")), kVersion, element(0xF3, hex("A2")), kMac}));
    const Rdh1DiskFileLayout::Parts mixed = Rdh1DiskFileLayout::split(shuffled);
    EXPECT_EQ(mixed.userKeyRings.size(), 2u);
    EXPECT_EQ(mixed.bankConnections.size(), 1u);
    EXPECT_EQ(mixed.bankKeys.size(), 1u);
    EXPECT_TRUE(
        Rdh1DiskFileLayout::macMatches(mixed.envelope, mixed.macs.front().getValue(), kMacKey));
}

TEST(Rdh1FileLayout, MissingOrRepeatedRecordsFailWithTheirTag)
{
    struct Case {
        ByteArray file;
        const char* tag;
    };
    const ByteArray whole = newFile();
    // Envelope, version, timestamp and MAC must each occur exactly once, and the message names the
    // tag concerned. A version element without an envelope is reported as F1, since the envelope
    // is looked for first.
    const std::vector<Case> cases{
        {ByteArray(), "tlvF1"},
        {kVersion, "tlvF1"},
        {concat({whole, whole}), "tlvF1"},
        {envelopeOf(concat({kTimestamp, kMac})), "tlvF2"},
        {envelopeOf(concat({kVersion, kVersion, kTimestamp, kMac})), "tlvF2"},
        {envelopeOf(concat({kVersion, kMac})), "tlvF6"},
        {envelopeOf(concat({kVersion, kTimestamp, kTimestamp, kMac})), "tlvF6"},
        {envelopeOf(concat({kVersion, kTimestamp, hex("AA000101")})), "tlvF7"},
        {envelopeOf(concat({kVersion, kTimestamp, kMac, kMac})), "tlvF7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitFailure(c.file), tagMessage(c.tag)) << c.file.toHexString();
    }
}

TEST(Rdh1FileLayout, BytesAfterTheEnvelopeAreIgnoredAndNotCovered)
{
    ByteArray file = newFile();
    // The surplus begins with a second version element carrying 0103. If split() searched beyond
    // the envelope, it would find two versions and fail.
    file.append(hex("F2000201030102030405"));
    const Rdh1DiskFileLayout::Parts parts = Rdh1DiskFileLayout::split(file);
    EXPECT_EQ(parts.envelope, newFile());
    EXPECT_TRUE(
        Rdh1DiskFileLayout::macMatches(parts.envelope, parts.macs.front().getValue(), kMacKey));
}

TEST(Rdh1FileLayout, TheMacCatchesAChangeAMisplacedMacAndAnotherKey)
{
    const ByteArray file = newFile();
    const ByteArray stored = file.subArray(28, 8);
    EXPECT_TRUE(Rdh1DiskFileLayout::macMatches(file, stored, kMacKey));
    EXPECT_FALSE(
        Rdh1DiskFileLayout::macMatches(file, stored, hex("00112233445566778899AABBCCDDEEFF")));
    // Flips one bit in each covered byte in turn, headers and lengths included. macMatches() has
    // to return false even where the change leaves no valid structure.
    for (uint32_t i = 0; i < 28; ++i) {
        ByteArray changed(file);
        changed.at(i) ^= 0x01;
        EXPECT_FALSE(Rdh1DiskFileLayout::macMatches(changed, stored, kMacKey)) << i;
    }
    // The MAC as the last element but one: computed over the file as
    // written, it no longer matches.
    const ByteArray written =
        Rdh1DiskFileLayout::write({hex("A1")}, {}, {}, timestampValue(), kMacKey);
    const Rdh1DiskFileLayout::Parts parts = Rdh1DiskFileLayout::split(written);
    const ByteArray macElement = element(kRdh1MacTag, parts.macs.front().getValue());
    ByteArray reordered =
        element(kRdh1FileTag, concat({kVersion, kTimestamp, macElement, element(0xF3, hex("A1"))}));
    const Rdh1DiskFileLayout::Parts moved = Rdh1DiskFileLayout::split(reordered);
    EXPECT_FALSE(
        Rdh1DiskFileLayout::macMatches(moved.envelope, moved.macs.front().getValue(), kMacKey));
}

TEST(Rdh1FileLayout, AnEnvelopeBeyond65535BytesIsRefused)
{
    // Four values of 16 KiB fit their elements but not the envelope.
    const std::vector<ByteArray> rings(4, ByteArray(0x4000, 0x5A));
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { Rdh1DiskFileLayout::write(rings, {}, {}, timestampValue(), kMacKey); }),
              formatMessage(MessageId::ValueTooLong));
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  Rdh1DiskFileLayout::write({ByteArray(0x10000, 1)}, {}, {}, timestampValue(),
                                            kMacKey);
              }),
              formatMessage(MessageId::ValueTooLong));
    // The largest envelope still fits.
    const uint32_t largest = 0xFFFF - 5 - 17 - 11 - 3;
    EXPECT_EQ(Rdh1DiskFileLayout::write({ByteArray(largest, 1)}, {}, {}, timestampValue(), kMacKey)
                  .size(),
              3u + 0xFFFF);
}

TEST(Rdh1Protection, KeyNamesFollowTheLetterRule)
{
    struct Case {
        ByteArray userId;
        const char* keyName;
    };
    const std::vector<Case> cases{
        {ByteArray(std::string("ab-12cdEFgh")), "ABVVVCDE"},
        {ByteArray(std::string("userid42")), "USERIDVV"},
        {hex("4AFC7267656E"), "JVRGEN"},
        {ByteArray(std::string("a b")), "AVB"},
        {ByteArray(std::string("Zz[`@{")), "ZZVVVV"},
        {ByteArray(), ""},
    };
    for (const Case& c : cases) {
        const ByteArray name = userIdToKeyName(c.userId);
        EXPECT_EQ(name.toStdString(), c.keyName) << c.userId.toHexString();
        // Applying the rule to its own result changes nothing, so a key name may be passed in
        // again in place of the user id.
        EXPECT_EQ(userIdToKeyName(name), name) << c.keyName;
    }
}

TEST(Rdh1Protection, ThePasswordKeyHashesThePaddedPasswordAndName)
{
    // 16 bytes of input get eight bytes: FF x7, 08.
    const ByteArray password(std::string("passw0rd"));
    const ByteArray name(std::string("USERIDVV"));
    // Password and name are joined without a separator, then padded with FF bytes and a last byte
    // that gives the number of bytes added. Here 16 + 8 = 24 bytes are hashed.
    EXPECT_EQ(derivePasswordKey(password, name),
              mdc2(concat({password, name, hex("FFFFFFFFFFFFFF08")})));
    // 5 bytes of input get eleven, the last one 0B.
    EXPECT_EQ(derivePasswordKey(ByteArray(std::string("pw.")), ByteArray(std::string("AB"))),
              mdc2(concat({ByteArray(std::string("pw.AB")), hex("FFFFFFFFFFFFFFFFFFFF0B")})));
    EXPECT_TRUE(derivePasswordKey(password, name).isSensitive());
    EXPECT_EQ(derivePasswordKey(password, name).size(), 16u);
}

TEST(Rdh1Protection, TheMacKeyIsTheFixedBlockUnderThePasswordKey)
{
    const ByteArray constant = hex("00112233445566778899AABBCCDDEEFF");
    const ByteArray passwordKey =
        derivePasswordKey(ByteArray(std::string("secret.word")), ByteArray(std::string("USER")));
    // The constant has 16 bytes and gets the same padding of eight bytes as a password and name of
    // that length.
    const ByteArray fixed = mdc2(concat({constant, hex("FFFFFFFFFFFFFF08")}));
    const std::string encrypted =
        ZsTest::opensslOutput({"enc", "-des-ede-cbc", "-K", passwordKey.toHexString(), "-iv",
                               "0000000000000000", "-nopad"},
                              fixed.toStdString());
    const ByteArray macKey = deriveMacKey(passwordKey, constant);
    EXPECT_EQ(macKey.toHexString(), ByteArray(encrypted).toHexString());
    EXPECT_TRUE(macKey.isSensitive());
    // The constants differ in their last bit alone, and that must already lead to another MAC key
    // under the same password key.
    EXPECT_NE(deriveMacKey(passwordKey, hex("00112233445566778899AABBCCDDEEFE")), macKey);
}
