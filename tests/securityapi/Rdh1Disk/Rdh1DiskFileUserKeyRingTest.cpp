/*
 * Checks the record of a user key ring with its signing and cipher keys: the bytes written, what
 * is read back, and the message given for a wrong field. One encoded ring is made once and shared;
 * tests copy it, change bytes at known offsets, renew the ring MAC and decode the copy. Without a
 * new MAC, a change in the covered range would be reported as a MAC error before the field itself
 * is looked at. Each key pair also carries a checksum under the password key, which the helpers do
 * not renew, so a change inside a pair fails there unless an earlier check refuses it.
 */
#include "Rdh1Disk/Rdh1DiskFileUserKeyRing.h"
#include "Common/Crypto/Des.h"
#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/Padding.h"
#include "Common/Crypto/TripleDes.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Common/Messages/Messages.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

const ByteArray& passwordKey()
{
    static const ByteArray key = ByteArray::fromHex("0F1E2D3C4B5A69788796A5B4C3D2E1F0");
    return key;
}

// Separate from the password key, which protects the private keys and checksums. A ring can thus
// pass its MAC check under a wrong password key, and some tests use this to show that a refusal
// comes before decryption.
const ByteArray& macKey()
{
    static const ByteArray key = ByteArray::fromHex("8899AABBCCDDEEFF0011223344556677");
    return key;
}

const RsaPrivateKey& signingKey()
{
    return ZsTest::rsaTestKey(768).privateKey;
}

// 776 bits against the 768 of the signing key, so the two cannot be equal and a lookup that
// returns the wrong one is noticed.
const RsaPrivateKey& cipherKey()
{
    return ZsTest::rsaTestKey(776).privateKey;
}

// The header takes 53 bytes: 5 outside the MAC, 4 for indicator and versions, 4 for the record
// length, 8 for the name, 12 for the number, 2 for each of two counts and 16 zero bytes.
constexpr uint32_t kFirstEntry = 53;
// An entry opens with its length (2 bytes), the certificate flag (1) and the descriptor count (1).
constexpr uint32_t kDescriptor = kFirstEntry + 4;
// One descriptor of 11 bytes lies in between: 4 + 11 = 15.
constexpr uint32_t kKeyPair = kFirstEntry + 15;

// The key versions differ so that a mix-up shows: 1 for signing lands in header byte 4, 3 for the
// cipher key in byte 3.
Rdh1DiskFileUserKeyRing newRing()
{
    Rdh1DiskFileUserKeyRing ring(ByteArray(std::string("USERIDVV")));
    ring.setKeyRingNumber(12);
    ring.addSigningKey(1, signingKey());
    ring.addCipherKey(3, cipherKey());
    return ring;
}

// The value of a ring as this system writes it, made once.
const ByteArray& ringValue()
{
    // Encoding is random, so tests that compare bytes or patch offsets need one and the same
    // value. A second encode would give other private key bytes and another MAC.
    static const ByteArray value = newRing().encode(passwordKey(), macKey());
    return value;
}

TlvElement f3(const ByteArray& value)
{
    return TlvElement(ByteArray(kRdh1UserKeyRingTag), value);
}

// The value with its ring MAC made anew over what it now holds.
ByteArray remac(ByteArray value)
{
    // The 5 leading bytes and the 8 of the MAC itself are not covered, which makes 13. A value
    // shorter than that would make the unsigned subtraction wrap.
    const uint32_t covered = value.size() - 13;
    value.replace(value.size() - 8, Des::computeRetailMac(macKey(), value.subArray(5, covered)));
    return value;
}

// The ring starts with a different name, so finding USERIDVV afterwards shows that the name came
// from the value.
Rdh1DiskFileUserKeyRing decoded(const ByteArray& value)
{
    Rdh1DiskFileUserKeyRing ring(ByteArray(std::string("OTHER")));
    ring.decode(f3(value), passwordKey(), macKey());
    return ring;
}

// A value that decodes gives "no failure", so one accepted by mistake does not match the expected
// message.
std::string decodeFailure(const ByteArray& value)
{
    try {
        decoded(value);
    } catch (const BaseException& e) {
        return e.getMessage();
    }
    return "no failure";
}

// Taken from the unchanged value, whatever a test has done to its copy. The length includes its
// own two bytes, so kFirstEntry plus this length is where the second entry starts.
uint32_t firstEntryLength()
{
    return ringValue().getUInt16(kFirstEntry);
}

} // namespace

TEST(Rdh1DiskFileUserKeyRing, WritesTheHeaderEntriesAndMac)
{
    Rdh1DiskFileUserKeyRing ring = newRing();
    ring.setSignatureCounter(65536);
    const ByteArray value = ring.encode(passwordKey(), macKey());
    // Only the low 16 bits of the counter are written.
    EXPECT_EQ(value.subArray(0, 9).toHexString(), "000001030130020100");
    // The length field counts the whole value, MAC included, less four bytes.
    EXPECT_EQ(value.getUInt32(9), value.size() - 4);
    EXPECT_EQ(ring.getRecordLength(), value.size() - 4);
    // The number is text, filled up with spaces on the right to 12 characters.
    EXPECT_EQ(value.subArray(13, 20).toStdString(), "USERIDVV12          ");
    // The count of two keys is written twice, with 16 zero bytes behind it.
    EXPECT_EQ(value.subArray(33, 20).toHexString(), "00020002" + std::string(32, '0'));
    // Signing key first, then the cipher key; each entry with its length,
    // flag 0, one descriptor "HBCI" number 1 version 0 and its kind.
    EXPECT_EQ(value.subArray(kFirstEntry + 2, 13).toHexString(), "000148424349202020200100"
                                                                 "00");
    const uint32_t second = kFirstEntry + firstEntryLength();
    EXPECT_EQ(value.subArray(second + 2, 13).toHexString(), "000148424349202020200100"
                                                            "01");
    // The second entry has to end exactly where the MAC begins.
    EXPECT_EQ(second + value.getUInt16(second), value.size() - 8);
    EXPECT_EQ(value.subArray(value.size() - 8, 8),
              Des::computeRetailMac(macKey(), value.subArray(5, value.size() - 13)));
    EXPECT_EQ(ring.getMac(), value.subArray(value.size() - 8, 8));
}

TEST(Rdh1DiskFileUserKeyRing, AKeyPairCarriesItsKeysChecksumAndPrivateKey)
{
    const ByteArray& value = ringValue();
    // The final 0019 is the usage of a signing key. Counted from the start of the pair, the
    // exponent follows at 8, the modulus at 136, the length of the private key at 264 and the
    // private key itself at 272.
    EXPECT_EQ(value.subArray(kKeyPair, 8).toHexString(), "2001010001810019");
    ByteArray exponent = signingKey().getPublicExponent();
    exponent.padLeft(128, 0);
    ByteArray modulus = signingKey().getModulus();
    modulus.padLeft(128, 0);
    EXPECT_EQ(value.subArray(kKeyPair + 8, 128), exponent);
    EXPECT_EQ(value.subArray(kKeyPair + 136, 128), modulus);
    const uint32_t n = value.getUInt16(kKeyPair + 264);
    EXPECT_EQ(value.subArray(kKeyPair + 266, 6), ByteArray(6, 0));
    // 15 bytes before the pair, 272 before the private key, n for the private key and 16 for the
    // checksum.
    EXPECT_EQ(firstEntryLength(), 15 + 288 + n);
    const ByteArray checksum = value.subArray(kKeyPair + 272 + n, 16);
    // The checksum is an MDC2 hash over the padded pair, encrypted under the password key. It
    // takes in the private key in its encrypted form, so each new encryption of that key changes
    // the checksum too.
    EXPECT_EQ(TripleDes::decrypt(passwordKey(), checksum, ByteArray(8, 0)),
              mdc2(Padding::addFFPadding(value.subArray(kKeyPair, 272 + n))));
}

TEST(Rdh1DiskFileUserKeyRing, ReadsBackWhatItWrote)
{
    Rdh1DiskFileUserKeyRing ring = decoded(ringValue());
    EXPECT_EQ(ring.getKeyName().toStdString(), "USERIDVV");
    EXPECT_EQ(ring.getKeyRingNumber().toStdString(), "12          ");
    EXPECT_EQ(ring.getKeyRingNumber().toLong(), 12);
    EXPECT_EQ(ring.getSignatureKeyVersion(), 1);
    EXPECT_EQ(ring.getCipherKeyVersion(), 3);
    EXPECT_EQ(ring.getKeyNumber(), 1);
    EXPECT_EQ(ring.getSignatureCounter(), 0);
    ASSERT_EQ(ring.getUserKeys().count(), 2u);
    EXPECT_EQ(ring.getSigningUserKey().getKeyPair().getPrivateKey(), signingKey());
    EXPECT_EQ(ring.getCipherUserKey().getKeyPair().getPrivateKey(), cipherKey());
    // Type 3 is what descriptor kind 1 reads as; it has nothing to do with the key version 3
    // above.
    EXPECT_EQ(ring.getCipherUserKey().getKeyDescriptor().getKeyType(), 3);
    EXPECT_EQ(
        ring.getSigningUserKey().getKeyPair().getPrivateKey().getPublicExponent().toHexString(),
        "010001");
    // The pair keeps the modulus at its field width, though a 768-bit number needs just 96 bytes.
    // The private key, by contrast, returns its exponent without leading zeros.
    EXPECT_EQ(ring.getSigningUserKey().getKeyPair().getModulus().size(), 128u);

    // Written again: the same header and descriptors, new private keys,
    // checksums and MAC, and the same keys once more.
    const ByteArray again = ring.encode(passwordKey(), macKey());
    ASSERT_EQ(again.size(), ringValue().size());
    EXPECT_EQ(again.subArray(0, kFirstEntry), ringValue().subArray(0, kFirstEntry));
    EXPECT_EQ(again.subArray(kFirstEntry, 15), ringValue().subArray(kFirstEntry, 15));
    EXPECT_EQ(again.subArray(kKeyPair, 272), ringValue().subArray(kKeyPair, 272));
    // The first 16 bytes of the private key are enough to compare, because its random prefix sits
    // in the first cipher block.
    EXPECT_NE(again.subArray(kKeyPair + 272, 16), ringValue().subArray(kKeyPair + 272, 16));
    EXPECT_NE(again.subArray(again.size() - 8, 8), ringValue().subArray(again.size() - 8, 8));
    const Rdh1DiskFileUserKeyRing reread = decoded(again);
    EXPECT_EQ(reread.getSigningUserKey().getKeyPair().getPrivateKey(), signingKey());
    EXPECT_EQ(reread.getCipherUserKey().getKeyPair().getPrivateKey(), cipherKey());
}

TEST(Rdh1DiskFileUserKeyRing, TheRingMacCoversEveryByteFromOffset5)
{
    const ByteArray& value = ringValue();
    const std::string invalid = formatMessage(MessageId::KeyBunchMacInvalid);
    // Tries every seventh covered byte; the last one, at size - 9, gets its own check below
    // because the steps may miss it. At offset 5 the flipped bit also spoils the key ring
    // indicator, yet the MAC error is reported, so the MAC is checked before that field.
    for (uint32_t i = 5; i + 8 < value.size(); i += 7) {
        ByteArray changed(value);
        changed.at(i) ^= 0x40;
        ASSERT_EQ(decodeFailure(changed), invalid) << i;
    }
    ByteArray lastCovered(value);
    lastCovered.at(value.size() - 9) ^= 1;
    EXPECT_EQ(decodeFailure(lastCovered), invalid);
    ByteArray mac(value);
    mac.at(value.size() - 1) ^= 1;
    EXPECT_EQ(decodeFailure(mac), invalid);

    // Counter and key versions lie outside the ring MAC.
    ByteArray outside(value);
    outside.replace(0, ByteArray::fromHex("1234"));
    outside.at(3) = 9;
    outside.at(4) = 8;
    const Rdh1DiskFileUserKeyRing ring = decoded(outside);
    EXPECT_EQ(ring.getSignatureCounter(), 0x1234);
    EXPECT_EQ(ring.getCipherKeyVersion(), 9);
    EXPECT_EQ(ring.getSignatureKeyVersion(), 8);
    // Byte 2 is outside the MAC as well, so nothing has to be renewed here, but it has a check of
    // its own.
    ByteArray version(value);
    version.at(2) = 2;
    EXPECT_EQ(decodeFailure(version), formatMessage(MessageId::InvalidKeyBunchVersion));
}

TEST(Rdh1DiskFileUserKeyRing, RefusesWrongHeaderAndKeyPairFields)
{
    struct Case {
        uint32_t offset;
        unsigned char byte;
        MessageId id;
    };
    // Changed bytes of the key pair also count into its checksum, which remac does not renew. The
    // pair's header fields still give their own messages, so they are checked before the checksum.
    // The last two cases lie in the exponent and the modulus and get as far as the checksum.
    const std::vector<Case> cases{
        {5, 0x31, MessageId::InvalidKeyRingIndicator},
        {6, 3, MessageId::InvalidMainVersionFile},
        {7, 2, MessageId::InvalidSubVersionFile},
        {8, 1, MessageId::InvalidZs},
        {kFirstEntry + 3, 2, MessageId::NumberKeyDescriptorsMust1InvalidDisk},
        {kKeyPair, 0x21, MessageId::ThereNoKeyPairOffsetData},
        {kKeyPair + 1, 2, MessageId::InvalidMainVersionKeyPair},
        {kKeyPair + 2, 2, MessageId::InvalidSubVersionKeyPair},
        {kKeyPair + 5, 0x82, MessageId::InvalidAlgorithm},
        {kKeyPair + 7, 0x1B, MessageId::InvalidKeyTypePassed},
        {kKeyPair + 8, 0x01, MessageId::InvalidHashValueKeyPair},
        {kKeyPair + 200, 0x01, MessageId::InvalidHashValueKeyPair},
    };
    for (const Case& c : cases) {
        ByteArray changed(ringValue());
        changed.at(c.offset) = c.byte;
        EXPECT_EQ(decodeFailure(remac(changed)), formatMessage(c.id)) << c.offset;
    }
    // The content is valid and only the tag differs, so the tag alone causes the refusal.
    EXPECT_EQ(messageOf<TagNotFoundException>([] {
                  Rdh1DiskFileUserKeyRing ring(ByteArray(std::string("A")));
                  ring.decode(TlvElement(ByteArray(kRdh1BankConnectionTag), ringValue()),
                              passwordKey(), macKey());
              }),
              formatMessage(MessageId::TagInvalid));
}

TEST(Rdh1DiskFileUserKeyRing, AnUnknownKeyUsageFailsBeforeAnythingIsDecrypted)
{
    ByteArray changed(ringValue());
    changed.at(kKeyPair + 7) = 0x1B;
    Rdh1DiskFileUserKeyRing ring(ByteArray(std::string("A")));
    // Under a wrong password key the private key would not decrypt.
    EXPECT_EQ(messageOf<InitMediaException>([&] {
                  ring.decode(f3(remac(changed)),
                              ByteArray::fromHex("00000000000000001111111111111111"), macKey());
              }),
              formatMessage(MessageId::InvalidKeyTypePassed));
}

struct EntryLengthCase {
    const char* name;
    // The user key count and the entry lengths written over the ring's:
    // the first's (-1 for 0) and the second's, as differences.
    uint16_t count;
    // Since -1 is reserved for a length of 0, a length that is one byte too short cannot be asked
    // for here.
    int32_t firstDelta;
    int32_t secondDelta;
};

class Rdh1EntryLengths : public testing::TestWithParam<EntryLengthCase> {};

// An entry is taken only when its length holds descriptor, key pair and
// private key and ends before the ring MAC; otherwise the ring moves on by a
// length that does not fit (reading one entry again and again, or MAC
// bytes as an entry). A bad first entry is refused before anything is
// decrypted: under a wrong password key its private key would fail
// otherwise.
TEST_P(Rdh1EntryLengths, AreRefusedBeforeTheirKeysAreRead)
{
    const EntryLengthCase& shown = GetParam();
    const uint32_t first = firstEntryLength();
    const uint32_t second = kFirstEntry + first;
    const uint32_t secondLength = ringValue().getUInt16(second);
    ByteArray changed(ringValue());
    changed.replace(33, ByteArray(static_cast<int32_t>(shown.count), 2, false));
    changed.replace(
        kFirstEntry,
        ByteArray(shown.firstDelta == -1 ? 0 : static_cast<int32_t>(first) + shown.firstDelta, 2,
                  false));
    // The offset comes from the unchanged ring, so this hits the real second entry even when the
    // first length no longer leads there.
    changed.replace(second,
                    ByteArray(static_cast<int32_t>(secondLength) + shown.secondDelta, 2, false));
    // Where the second entry or the count is wrong, the first entry has to be read successfully
    // before the fault is reached, so those cases need the right password key.
    const bool firstIsBad = shown.firstDelta != 0;
    const ByteArray key =
        firstIsBad ? ByteArray::fromHex("00000000000000001111111111111111") : passwordKey();
    Rdh1DiskFileUserKeyRing ring(ByteArray(std::string("A")));
    EXPECT_EQ(
        messageOf<SecurityFileException>([&] { ring.decode(f3(remac(changed)), key, macKey()); }),
        formatMessage(MessageId::InvalidLengthKeyFile));
}

// The first entry needs 303 + n bytes, n being the length of its private key; a difference of -2
// leaves 301 + n. One byte more on the second entry takes in the first byte of the MAC. With a
// count of 3 the third entry would have to start where just the 8 MAC bytes are left.
INSTANTIATE_TEST_SUITE_P(Cases, Rdh1EntryLengths,
                         testing::Values(EntryLengthCase{"ZeroLengthAndHugeCount", 0xFFFF, -1, 0},
                                         EntryLengthCase{"ShorterThanItsPrivateKey", 2, -2, 0},
                                         EntryLengthCase{"ShorterThanAnyKeyPair", 2, -300, 0},
                                         EntryLengthCase{"LastRunsIntoTheMac", 2, 0, 1},
                                         EntryLengthCase{"CountPastTheEntries", 3, 0, 0}),
                         [](const testing::TestParamInfo<EntryLengthCase>& shown) {
                             // GoogleTest puts this into the test name, so it has to be unique and
                             // made of letters, digits and underscores.
                             return shown.param.name;
                         });

TEST(Rdh1DiskFileUserKeyRing, CountsAndLengthsAreTakenAsRead)
{
    // No user keys at all.
    ByteArray empty = ringValue().subArray(0, kFirstEntry);
    // The count has to go to 0 along with the entries, or the reader would look for an entry where
    // the MAC is.
    empty.replace(33, ByteArray::fromHex("0000"));
    // Room for the MAC that remac fills in: 53 + 8 = 61 bytes, of which 48 are covered.
    empty.append(ByteArray(8, 0));
    const Rdh1DiskFileUserKeyRing none = decoded(remac(empty));
    EXPECT_EQ(none.getUserKeys().count(), 0u);
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { none.getSigningUserKey(); }),
              formatMessage(MessageId::SignatureKeyKeyBunchMissing));
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { none.getCipherUserKey(); }),
              formatMessage(MessageId::DecryptionKeyKeyBunchMissing));

    // A second count and a record length that do not fit are kept as read
    // and written right.
    ByteArray odd(ringValue());
    odd.replace(35, ByteArray::fromHex("0005"));
    odd.replace(9, ByteArray::fromHex("00000000"));
    Rdh1DiskFileUserKeyRing ring = decoded(remac(odd));
    EXPECT_EQ(ring.getSecondUserKeyCount(), 5u);
    EXPECT_EQ(ring.getRecordLength(), 0u);
    // encode works out counts and record length from what the ring holds, so the odd values that
    // were read do not come back.
    const ByteArray written = ring.encode(passwordKey(), macKey());
    EXPECT_EQ(written.subArray(33, 4).toHexString(), "00020002");
    EXPECT_EQ(written.getUInt32(9), written.size() - 4);
}

TEST(Rdh1DiskFileUserKeyRing, CertificateFlagAndBytesAreKeptAsFar)
{
    // Flag 2 reads as no certificate and is written as 0.
    ByteArray flagTwo(ringValue());
    flagTwo.at(kFirstEntry + 2) = 2;
    Rdh1DiskFileUserKeyRing ring = decoded(remac(flagTwo));
    EXPECT_FALSE(ring.getUserKeys().at(0).hasCertificate());
    EXPECT_EQ(ring.encode(passwordKey(), macKey()).at(kFirstEntry + 2), 0);

    // Flag 1 with certificate bytes behind the key pair: they are written
    // back unchanged.
    const ByteArray certificate = ByteArray::fromHex("3082000AC0FFEE");
    ByteArray flagged(ringValue());
    const uint32_t end = kFirstEntry + firstEntryLength();
    // The certificate goes behind the checksum and is not covered by it, so just the flag, the
    // entry length and the ring MAC have to follow. Its 7 bytes raise the entry length from 303 +
    // n to 310 + n.
    flagged.insert(end, certificate);
    flagged.at(kFirstEntry + 2) = 1;
    flagged.replace(
        kFirstEntry,
        ByteArray(static_cast<int32_t>(firstEntryLength() + certificate.size()), 2, false));
    Rdh1DiskFileUserKeyRing withCertificate = decoded(remac(flagged));
    ASSERT_EQ(withCertificate.getUserKeys().count(), 2u);
    EXPECT_TRUE(withCertificate.getUserKeys().at(0).hasCertificate());
    // This entry is found because the reader moves on by the longer length, past the certificate.
    EXPECT_EQ(withCertificate.getCipherUserKey().getKeyPair().getPrivateKey(), cipherKey());
    // The ring carries the bytes along but does not hand them out as a certificate.
    EXPECT_EQ(
        messageOf<SimpleException>([&] { withCertificate.getUserKeys().at(0).getCertificate(); }),
        formatMessage(MessageId::CertificatesNotSupported));
    const ByteArray written = withCertificate.encode(passwordKey(), macKey());
    EXPECT_EQ(written.size(), flagged.size());
    EXPECT_EQ(written.at(kFirstEntry + 2), 1);
    EXPECT_EQ(written.subArray(end, certificate.size()), certificate);
    EXPECT_TRUE(decoded(written).getUserKeys().at(0).hasCertificate());
}

TEST(Rdh1DiskFileUserKeyRing, LookupsGoByTheKeyPairNotTheDescriptor)
{
    ByteArray swapped(ringValue());
    // Byte 10 is the last of the descriptor, its kind. The first entry now calls itself a cipher
    // key while the usage in its key pair still says signing.
    swapped.at(kDescriptor + 10) = 1;
    const Rdh1DiskFileUserKeyRing ring = decoded(remac(swapped));
    EXPECT_EQ(ring.getSigningUserKey().getKeyPair().getPrivateKey(), signingKey());
    EXPECT_EQ(ring.getSigningUserKey().getKeyDescriptor().getKeyType(), 3);

    ByteArray kindFive(ringValue());
    // An unknown kind does not stop decoding. The raw byte is kept, and the error comes when it is
    // to be turned into a key type.
    kindFive.at(kDescriptor + 10) = 5;
    const Rdh1DiskFileUserKeyRing odd = decoded(remac(kindFive));
    EXPECT_EQ(odd.getUserKeys().at(0).getKeyDescriptor().getKeyKind(), 5);
    EXPECT_EQ(messageOf<SecurityFileException>(
                  [&] { odd.getUserKeys().at(0).getKeyDescriptor().getKeyType(); }),
              formatMessage(MessageId::PublicKeyTypeUnknown));
}

TEST(Rdh1DiskFileUserKeyRing, ReplacesKeysInPlaceAndRefusesWhatItCannotHold)
{
    Rdh1DiskFileUserKeyRing ring = newRing();
    const RsaPrivateKey& renewed = ZsTest::rsaTestKey(784).privateKey;
    // Replacing changes key and version but not the position: the signing key stays at index 0 and
    // the cipher key at index 1.
    ring.replaceSigningKey(2, renewed);
    EXPECT_EQ(ring.getSignatureKeyVersion(), 2);
    EXPECT_EQ(ring.getUserKeys().at(0).getKeyPair().getPrivateKey(), renewed);
    ring.replaceCipherKey(4, renewed);
    EXPECT_EQ(ring.getCipherKeyVersion(), 4);
    EXPECT_EQ(ring.getUserKeys().at(1).getKeyPair().getKeyType(), 3);

    // Replacing does not add: a ring without a key of that use refuses the call.
    Rdh1DiskFileUserKeyRing empty(ByteArray(std::string("USER")));
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { empty.replaceSigningKey(1, renewed); }),
              formatMessage(MessageId::SignatureKeyUpdateMissing));
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { empty.replaceCipherKey(1, renewed); }),
              formatMessage(MessageId::EncryptionKeyUpdateMissing));
    // Nine characters for a name field of eight, refused in the constructor already.
    EXPECT_EQ(messageOf<ParameterException>(
                  [] { Rdh1DiskFileUserKeyRing(ByteArray(std::string("NINECHARS"))); }),
              formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
    EXPECT_EQ(messageOf<ParameterException>([&] { Rdh1DiskFileUserKey(renewed, 5); }),
              formatMessage(MessageId::InvalidKeyTypePassed));

    // A modulus of more than 128 bytes does not fit its field.
    const RsaPrivateKey& large = ZsTest::rsaTestKey(1032).privateKey;
    Rdh1DiskFileUserKeyRing tooLarge(ByteArray(std::string("USER")));
    // 1032 bits are 129 bytes. The ring takes the key; the size is noticed when encode fills the
    // 128-byte field.
    tooLarge.addSigningKey(1, large);
    EXPECT_EQ(messageOf<ParameterException>([&] { tooLarge.encode(passwordKey(), macKey()); }),
              formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
}

TEST(Rdh1DiskFileUserKeyRing, RingsAreEqualByTheirNumberText)
{
    Rdh1DiskFileUserKeyRing a(ByteArray(std::string("A")));
    Rdh1DiskFileUserKeyRing b(ByteArray(std::string("B")));
    a.setKeyRingNumber(7);
    b.setKeyRingNumber(7);
    // Names and keys differ on purpose, as one ring has a key and the other none, so the equality
    // below can rest on the number alone.
    b.addSigningKey(1, signingKey());
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.getKeyRingNumber().toStdString(), "7           ");
    b.setKeyRingNumber(8);
    EXPECT_FALSE(a == b);
}
