// RDH-1 files of the maker checked by the two independent peers: the Java
// peer over HBCI4Java recomputes keys, MACs, checksums and private keys on
// its own; the openssl program recomputes the MACs and opens the private
// keys and checksums with the password key.
#include "Common/Crypto/Des.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Padding.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyTypes.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnection.h"
#include "Rdh1Disk/Rdh1DiskFileBankKey.h"
#include "Rdh1Disk/Rdh1DiskFileFileVersion.h"
#include "Rdh1Disk/Rdh1DiskFileLayout.h"
#include "Rdh1Disk/Rdh1DiskFileMac.h"
#include "Rdh1Disk/Rdh1DiskFileTimestamp.h"
#include "Rdh1Disk/Rdh1DiskFileUserKeyRing.h"
#include "Rdh1Disk/Rdh1Protection.h"
#include "support/ExceptionMessage.h"
#include "support/HbciPeer.h"
#include "support/OpensslCli.h"
#include "support/Rdh1KeyFileMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

// Twenty-four bytes, a multiple of the eight-byte DES block, so neither the retail MAC nor MDC-2
// has to pad this text and the known answers don't depend on a padding rule.
const ByteArray kKnownText(std::string_view("Now is the time for all "));

// Runs one openssl command on the input and returns its raw output. The arguments are taken by
// value because the common options are appended to them.
std::string opensslDes(std::vector<std::string> arguments, const std::string& input)
{
    // Single DES lives in the legacy provider of OpenSSL 3, and naming one provider stops the
    // default one from loading by itself, so both are named. With -nopad the output is as long as
    // the input, which must therefore be whole eight-byte blocks; without it each encryption would
    // gain a padding block.
    for (const char* a : {"-provider", "legacy", "-provider", "default", "-nopad"}) {
        arguments.emplace_back(a);
    }
    return ZsTest::opensslOutput(arguments, input);
}

// Builds the retail MAC from plain DES steps, independently of Des::computeRetailMac: CBC under
// the first key half, then the last block decrypted with the second half and encrypted again with
// the first. The data must not be empty, since the last eight bytes of the chained result are
// taken.
ByteArray opensslRetailMac(const ByteArray& key, const ByteArray& data)
{
    ByteArray padded(data);
    // Rounds the length up to whole blocks with zero bytes: 28 bytes become 35 / 8 * 8 = 32, while
    // 24 stay 24.
    padded.padRight((data.size() + 7) / 8 * 8, 0);
    const std::string k1 = key.subArray(0, 8).toHexString();
    const std::string k2 = key.subArray(8, 8).toHexString();
    const std::string chained =
        opensslDes({"enc", "-des-cbc", "-K", k1, "-iv", "0000000000000000"}, padded.toStdString());
    return ByteArray(
        opensslDes({"enc", "-des-ecb", "-K", k1}, opensslDes({"enc", "-d", "-des-ecb", "-K", k2},
                                                             chained.substr(chained.size() - 8))));
}

// Decrypts with two-key triple DES in CBC mode and a zero start vector. The padding stays in the
// result, so callers can check it themselves.
ByteArray opensslOpen(const ByteArray& key, const ByteArray& data)
{
    return ByteArray(ZsTest::opensslOutput(
        {"enc", "-d", "-des-ede-cbc", "-K", key.toHexString(), "-iv", "0000000000000000", "-nopad"},
        data.toStdString()));
}

// Every check of the openssl program over one ring value: its MAC, and for
// each key pair the private key record and the checksum.
void checkRingWithOpenssl(const ByteArray& ring, const ZsTest::Rdh1KeyFile& file,
                          const std::vector<const RsaPrivateKey*>& keys)
{
    const uint32_t length = ring.size();
    // The last eight bytes are the MAC, and the first five are not covered by it. That leaves
    // length - 5 - 8 = length - 13 bytes, starting at offset 5.
    EXPECT_EQ(ring.subArray(length - 8, 8),
              opensslRetailMac(file.macKey, ring.subArray(5, length - 13)));
    uint32_t offset = Rdh1DiskFileUserKeyRing::kHeaderLength;
    // The keys must be given in the order of the ring's entries, because each one is compared with
    // the entry at the current offset.
    for (const RsaPrivateKey* key : keys) {
        // The checksum covers the entry from its byte 15 on, so the offsets below count from
        // there: the length n of the encrypted record at 264, the record itself at 272 and the
        // 16-byte checksum right after it.
        const uint32_t k = offset + 15;
        const uint32_t n = ring.getUInt16(k + 264);
        const ByteArray plain = opensslOpen(file.passwordKey, ring.subArray(k + 272, n));
        const uint32_t recordLength = plain.getUInt16(8);
        // The decrypted record states its own length at byte 8. Padding that many bytes anew must
        // give the whole plaintext again, which checks the stated length and the padding together.
        EXPECT_EQ(Padding::addFFPadding(plain.subArray(0, recordLength)), plain);
        EXPECT_EQ(plain.subArray(10, 4).toHexString(), "01030028");
        EXPECT_EQ(plain.subArray(40, key->getModulus().size()), key->getModulus());
        const ByteArray checksum = opensslOpen(file.passwordKey, ring.subArray(k + 272 + n, 16));
        // The checksum is taken over the record as stored, still encrypted, so it can be
        // recomputed without opening the private key.
        EXPECT_EQ(checksum, mdc2(Padding::addFFPadding(ring.subArray(k, 272 + n))));
        // An entry begins with its length, which counts the entire entry including these two
        // bytes, so adding it leads to the next one.
        offset += ring.getUInt16(offset);
    }
}

} // namespace

TEST(Rdh1KeyFilePeers, TheJavaPeerAgreesOnTheKnownAnswers)
{
    // Both sides are held to a fixed value first; comparing them only with each other would miss a
    // mistake they share.
    EXPECT_EQ(HbciPeer::mdc2(kKnownText).toHexString(), "42E50CD224BACEBA760BDD2BD409281A");
    EXPECT_EQ(mdc2(kKnownText).toHexString(), "42E50CD224BACEBA760BDD2BD409281A");
    const ByteArray key = ByteArray::fromHex("0123456789ABCDEFFEDCBA9876543210");
    EXPECT_EQ(HbciPeer::retailMac(key, kKnownText).toHexString(), "A1C72E74EA3FA9B6");
    // None of these lengths is a multiple of eight (the remainders are 1, 4 and 5), so the MAC has
    // to pad a partial last block each time.
    for (const uint32_t length : {9u, 28u, 77u}) {
        ByteArray data(length, 0);
        for (uint32_t i = 0; i < length; ++i) {
            data.at(i) = static_cast<unsigned char>(i * 29 + 3);
        }
        EXPECT_EQ(Des::computeRetailMac(key, data), HbciPeer::retailMac(key, data)) << length;
        // Both sides get input already padded by Padding, so this compares the digest alone and
        // not the padding rule.
        EXPECT_EQ(mdc2(Padding::addFFPadding(data)), HbciPeer::mdc2(Padding::addFFPadding(data)))
            << length;
    }
}

TEST(Rdh1KeyFilePeers, AMakerFilePassesEveryCheckOfTheJavaPeer)
{
    ZsTest::TempDir dir;
    const ZsTest::Rdh1KeyFile file = ZsTest::writeRdh1KeyFile(dir.path() / "user.key");
    // The peer receives only the password, the user id and the constant. That its keys equal the
    // maker's below shows that both derive them alike.
    const HbciPeer::Rdh1Check check =
        HbciPeer::checkRdh1File(file.path, ByteArray(file.options.password), file.options.userId,
                                file.options.macKeyConstant);
    EXPECT_TRUE(check.allOk) << ::testing::PrintToString(check.lines);
    EXPECT_EQ(check.values.at("keyName"), "USERIDVV");
    EXPECT_EQ(check.values.at("passwordKey"), file.passwordKey.toHexString());
    EXPECT_EQ(check.values.at("macKey"), file.macKey.toHexString());
    EXPECT_EQ(check.values.at("fileMac"), "ok");
    EXPECT_EQ(check.values.at("ring 1 mac"), "ok");
    EXPECT_EQ(check.values.at("ring 1 number"), "1");
    // Entry 0 is the signing key and entry 1 the cipher key, the same order checkRingWithOpenssl
    // is given.
    EXPECT_EQ(check.values.at("ring 1 key 0 usage"), "0019");
    EXPECT_EQ(check.values.at("ring 1 key 1 usage"), "001A");
    for (const char* key : {"0", "1"}) {
        EXPECT_EQ(check.values.at(std::string("ring 1 key ") + key + " checksum"), "ok");
        EXPECT_EQ(check.values.at(std::string("ring 1 key ") + key + " privateKey"), "ok");
    }
    EXPECT_EQ(check.values.at("connection 1 ring"), "1");
    EXPECT_EQ(check.values.at("connection 1 bankCode"), "12030000");
    EXPECT_EQ(check.values.at("bankKey 1 kind"), "0");
    EXPECT_EQ(check.values.at("bankKey 2 kind"), "1");

    // Another password fails the file MAC and every ring check.
    const HbciPeer::Rdh1Check wrong =
        HbciPeer::checkRdh1File(file.path, ByteArray(std::string_view("secret.word+2")),
                                file.options.userId, file.options.macKeyConstant);
    EXPECT_FALSE(wrong.allOk);
    EXPECT_EQ(wrong.values.at("fileMac"), "bad");
    EXPECT_EQ(wrong.values.at("ring 1 mac"), "bad");
}

TEST(Rdh1KeyFilePeers, SeveralRingsAndANonAsciiUserIdPassTheJavaPeer)
{
    ZsTest::TempDir dir;
    ZsTest::Rdh1KeyFileOptions options;
    options.userId = ByteArray::fromHex("4AFC7267656E"); // "Jürgen" in Windows-1252
    const ByteArray keyName = userIdToKeyName(options.userId);
    const RsaPrivateKey& renewed = ZsTest::rsaTestKey(784).privateKey;
    // The rings differ in number and signing key, and the first has a counter too large for
    // sixteen bits.
    options.rings = std::vector<Rdh1DiskFileUserKeyRing>{
        ZsTest::makeRdh1Ring(keyName, 1, ZsTest::rdh1UserSigningKey().privateKey,
                             ZsTest::rdh1UserCipherKey().privateKey, 1, 1, 70000),
        ZsTest::makeRdh1Ring(keyName, 2, renewed, ZsTest::rdh1UserCipherKey().privateKey, 2, 1)};
    options.connections = std::vector<Rdh1DiskFileBankConnection>{ZsTest::rdh1TestConnection(1),
                                                                  ZsTest::rdh1TestConnection(2)};
    const ZsTest::Rdh1KeyFile file = ZsTest::writeRdh1KeyFile(dir.path() / "two.key", options);
    const HbciPeer::Rdh1Check check =
        HbciPeer::checkRdh1File(file.path, ByteArray(file.options.password), file.options.userId,
                                file.options.macKeyConstant);
    EXPECT_TRUE(check.allOk) << ::testing::PrintToString(check.lines);
    // The byte FC becomes "V" like a digit does. The derived name has six characters, but the ring
    // stores it filled with spaces to eight.
    EXPECT_EQ(check.values.at("keyName"), "JVRGEN");
    EXPECT_EQ(check.values.at("ring 1 keyName"), "JVRGEN  ");
    // Only the low sixteen bits of the counter come back: 70000 - 65536 = 4464.
    EXPECT_EQ(check.values.at("ring 1 counter"), std::to_string(70000 - 65536));
    EXPECT_EQ(check.values.at("ring 2 number"), "2");
    EXPECT_EQ(check.values.at("ring 2 key 1 privateKey"), "ok");
    EXPECT_EQ(check.values.at("connection 2 ring"), "2");
}

TEST(Rdh1KeyFilePeers, AMakerFilePassesEveryCheckOfTheOpensslProgram)
{
    const ZsTest::Rdh1KeyFile file = ZsTest::makeRdh1KeyFile();
    const Rdh1DiskFileLayout::Parts parts = Rdh1DiskFileLayout::split(file.bytes);
    const uint32_t size = file.bytes.size();
    // The file MAC covers everything before its own eight bytes, including the outer tag and
    // length and the tag and length of the MAC element.
    EXPECT_EQ(parts.macs.front().getValue(),
              opensslRetailMac(file.macKey, file.bytes.subArray(0, size - 8)));
    ASSERT_EQ(parts.userKeyRings.size(), 1u);
    checkRingWithOpenssl(
        parts.userKeyRings.front().getValue(), file,
        {&ZsTest::rdh1UserSigningKey().privateKey, &ZsTest::rdh1UserCipherKey().privateKey});
}

TEST(Rdh1KeyFilePeers, EveryRecordOfAMakerFileReadsBackAndWritesTheSameBytes)
{
    const ZsTest::Rdh1KeyFile file = ZsTest::makeRdh1KeyFile();
    const Rdh1DiskFileLayout::Parts parts = Rdh1DiskFileLayout::split(file.bytes);
    EXPECT_TRUE(
        Rdh1DiskFileLayout::macMatches(parts.envelope, parts.macs.front().getValue(), file.macKey));
    EXPECT_EQ(file.bytes.at(0), 0xF1);
    // One tag byte and two length bytes precede the value, so the file is three bytes longer than
    // the length it states.
    EXPECT_EQ(file.bytes.getUInt16(1) + 3u, file.bytes.size());
    // The MAC element closes the file: three bytes of tag and length plus eight of MAC make the 11
    // counted from the end.
    EXPECT_EQ(file.bytes.subArray(file.bytes.size() - 11, 3).toHexString(), "F70008");

    Rdh1DiskFileFileVersion version;
    version.decode(parts.fileVersions.front());
    EXPECT_EQ(version.encode(), parts.fileVersions.front().getValue());
    Rdh1DiskFileTimestamp timestamp;
    timestamp.decode(parts.timestamps.front());
    EXPECT_EQ(timestamp.getTimestamp(), parts.timestamps.front().getValue());
    Rdh1DiskFileMac mac;
    mac.decode(parts.macs.front());
    EXPECT_EQ(mac.encode(), parts.macs.front().getValue());
    ASSERT_EQ(parts.bankConnections.size(), 1u);
    Rdh1DiskFileBankConnection connection;
    connection.decode(parts.bankConnections.front());
    EXPECT_EQ(connection.encode(), parts.bankConnections.front().getValue());
    EXPECT_TRUE(connection == ZsTest::rdh1TestConnection());
    ASSERT_EQ(parts.bankKeys.size(), 2u);
    for (const TlvElement& element : parts.bankKeys) {
        Rdh1DiskFileBankKey key;
        key.decode(element);
        EXPECT_EQ(key.encode(), element.getValue());
    }
    Rdh1DiskFileBankKey signing;
    signing.decode(parts.bankKeys.front());
    EXPECT_EQ(signing.getKeyType(), KeyType::BankSignature);
    ByteArray modulus = signing.getModulus();
    // The record's modulus can carry leading zero bytes, which the key's own modulus lacks, so
    // they are cut before comparing.
    modulus.trimLeft(0);
    EXPECT_EQ(modulus, ZsTest::rdh1BankSigningKey().publicKey.getModulus());

    // The ring is created with the key name and needs both keys to decode: the password key opens
    // the private keys, the MAC key checks the ring.
    Rdh1DiskFileUserKeyRing ring(file.keyName);
    ring.decode(parts.userKeyRings.front(), file.passwordKey, file.macKey);
    EXPECT_EQ(ring.getSigningUserKey().getKeyPair().getPrivateKey(),
              ZsTest::rdh1UserSigningKey().privateKey);
    const ByteArray again = ring.encode(file.passwordKey, file.macKey);
    const ByteArray value = parts.userKeyRings.front().getValue();
    // For the ring only the header and the total length are compared after encoding again; the
    // entries' bytes are not.
    EXPECT_EQ(again.subArray(0, Rdh1DiskFileUserKeyRing::kHeaderLength),
              value.subArray(0, Rdh1DiskFileUserKeyRing::kHeaderLength));
    EXPECT_EQ(again.size(), value.size());
}

TEST(Rdh1KeyFilePeers, AFileBeyond65535BytesIsRefusedAndNotWritten)
{
    ZsTest::TempDir dir;
    ZsTest::Rdh1KeyFileOptions options;
    const ByteArray keyName = userIdToKeyName(options.userId);
    std::vector<Rdh1DiskFileUserKeyRing> rings;
    // About 1.7 KB a ring: 39 rings pass the limit.
    for (uint16_t number = 1; number <= 39; ++number) {
        rings.push_back(ZsTest::makeRdh1Ring(keyName, number,
                                             ZsTest::rdh1UserSigningKey().privateKey,
                                             ZsTest::rdh1UserCipherKey().privateKey));
    }
    options.rings = rings;
    const std::filesystem::path path = dir.path() / "large.key";
    // The refusal must come before the file is opened for writing, or the existence check below
    // would find a partial file.
    EXPECT_EQ(messageOf<ParameterException>([&] { ZsTest::writeRdh1KeyFile(path, options); }),
              formatMessage(MessageId::ValueTooLong));
    EXPECT_FALSE(std::filesystem::exists(path));
    // Two rings fewer leave 37, about 63 KB, which is below the limit even though the ring size is
    // only approximate.
    rings.pop_back();
    rings.pop_back();
    options.rings = rings;
    // The largest file is a value of 65535 bytes plus three bytes of outer tag and length, 65538
    // in all.
    EXPECT_LE(ZsTest::writeRdh1KeyFile(path, options).bytes.size(), 65538u);
}
