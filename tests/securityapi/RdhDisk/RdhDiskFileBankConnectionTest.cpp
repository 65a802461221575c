/*
 * Checks the bank connection record of a disk key file, first its fixed-length data part and then
 * the whole record with its key entries, for both the RDH-2 and RDH-10 variants. Helpers build the
 * bytes by hand: data and each key entry become tagged elements, joined into one value and parsed
 * with the cipher key that encrypted the entries. Parsing sorts entries into current and buffered
 * keys, and encoding writes them back. The key state flags in the data part decide whether
 * buffered keys count at all, so most tests choose those flags before adding entries.
 */
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/SequenceException.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Common/Messages/Messages.h"
#include "Rdh10Disk/Rdh10DiskFileBankConnection.h"
#include "Rdh2Disk/Rdh2DiskFileBankConnection.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

ByteArray text(std::string_view value)
{
    return ByteArray(value);
}

// Twenty-four fixed bytes, used both to encode entries and to parse them. The two sides must
// agree, or the entries could not be read back.
ByteArray cipherKey()
{
    ByteArray key = ByteArray::fromHex("0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
    key.setSensitive();
    return key;
}

// Three different keys, so that a test can tell which entry went where.
const RsaPrivateKey& keyNumber(int which)
{
    // The sizes alone make the three keys differ. Only the indexes 0 to 2 are valid, as the array
    // access is not checked.
    static const int kBits[] = {512, 768, 1024};
    return ZsTest::rsaTestKey(kBits[which]).privateKey;
}

// The country code fills its three bytes while the other texts are shorter than their fields and
// need padding. The counter 0x0102 has two different bytes, so a swapped byte order would show.
RdhDiskFileBankConnectionData filledData()
{
    RdhDiskFileBankConnectionData data;
    data.setCountryCode(text("280"));
    data.setBankCode(text("12345678"));
    data.setBankName(text("Testbank"));
    data.setUserId(text("USER1"));
    data.setCustomerId(text("CUST1"));
    data.setCustSysId(text("SYS1"));
    data.setCommunicationService(2);
    data.setCommunicationAddress(text("hbci.example.test"));
    data.setSignatureCounter(0x0102);
    data.setKeyState(KeyState().setBankSigningKeyValidated(true).setSignatureKeyBuffered(true));
    return data;
}

// Encrypts one key entry of the given variant and wraps it in the key entry tag, ready to be
// appended behind a data element. The index picks the key, independently of the version.
template <class Entry> ByteArray entryElement(unsigned char usage, int32_t version, int which)
{
    Entry entry;
    entry.setKeyUsage(usage);
    entry.setKeyVersion(static_cast<uint32_t>(version));
    entry.setPrivateKey(keyNumber(which));
    return RdhTlvCodec::encode(entry.encode(cipherKey()), RdhTlvCodec::keyEntryTag());
}

ByteArray dataElement(const RdhDiskFileBankConnectionData& data)
{
    return RdhTlvCodec::encode(data.encode(), RdhTlvCodec::bankConnectionDataTag());
}

RdhTlvCodec::Element kv(const ByteArray& value)
{
    return {RdhTlvCodec::bankConnectionTag(), value};
}

} // namespace

// The fields lie back to back: 3 + 30 + 60 + 30 + 30 + 30 + 1 + 50 + 2 + 1 gives 237 bytes. Texts
// are padded on the right with blanks, and the counter is stored low byte first, so 0x0102 becomes
// 02 01.
TEST(RdhDiskFileBankConnectionData, WritesTheFixedLayoutAndReadsItBack)
{
    const RdhDiskFileBankConnectionData data = filledData();
    const ByteArray value = data.encode();
    ASSERT_EQ(value.size(), RdhDiskFileBankConnectionData::kValueLength);
    struct Field {
        uint32_t offset;
        uint32_t length;
        std::string bytes;
    };
    const std::vector<Field> fields = {
        {0, 3, "280"},
        {3, 30, "12345678" + std::string(22, ' ')},
        {33, 60, "Testbank" + std::string(52, ' ')},
        {93, 30, "USER1" + std::string(25, ' ')},
        {123, 30, "CUST1" + std::string(25, ' ')},
        {153, 30, "SYS1" + std::string(26, ' ')},
        {183, 1, "\x02"},
        {184, 50, "hbci.example.test" + std::string(33, ' ')},
        {234, 2, "\x02\x01"},
        // Bank keys validated, user keys not both active, signature key buffered.
        {236, 1, "\x15"},
    };
    for (const Field& field : fields) {
        EXPECT_EQ(value.toStdString(field.offset, field.length), field.bytes) << field.offset;
    }

    RdhDiskFileBankConnectionData read;
    read.parse({RdhTlvCodec::bankConnectionDataTag(), value});
    EXPECT_EQ(read.encode(), value);
    // Bank name, customer id and counter are compared one by one because operator== leaves them
    // out; the last check alone would not notice if they were lost.
    EXPECT_EQ(read.getBankName(), data.getBankName());
    EXPECT_EQ(read.getCustomerId(), data.getCustomerId());
    EXPECT_EQ(read.getSignatureCounter(), 0x0102);
    EXPECT_TRUE(read.getKeyState().isSignatureKeyBuffered());
    EXPECT_TRUE(read == data);
}

TEST(RdhDiskFileBankConnectionData, WritesTheLowSixteenBitsOfTheCounter)
{
    // The higher bits are dropped without an error: 65536 is 0x10000 and leaves 0000, and 65537 is
    // 0x10001 and leaves 0001, stored as 01 00. A counter beyond 65535 therefore does not survive
    // writing and reading.
    const struct {
        int32_t counter;
        const char* field;
    } cases[] = {{1, "0100"}, {65535, "FFFF"}, {65536, "0000"}, {65537, "0100"}};
    for (const auto& c : cases) {
        // Only the counter is set, yet the record encodes at its full layout, with the counter at
        // offset 234.
        RdhDiskFileBankConnectionData data;
        data.setSignatureCounter(c.counter);
        EXPECT_EQ(data.encode().subArray(234, 2).toHexString(), c.field) << c.counter;
    }
}

// The length is checked before the field changes, so a refused country code leaves "280" in place.
// The limits are inclusive: a 51-byte address is one too long for its 50 bytes, while a name of
// exactly 60 fits.
TEST(RdhDiskFileBankConnectionData, RefusesTextsLongerThanTheirFieldAndKeepsTheOldOne)
{
    RdhDiskFileBankConnectionData data = filledData();
    EXPECT_EQ(messageOf<ParameterException>([&] { data.setCountryCode(text("2800")); }),
              formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
    EXPECT_EQ(data.getCountryCode(), text("280"));
    EXPECT_EQ(
        messageOf<ParameterException>([&] { data.setCommunicationAddress(ByteArray(51, 'a')); }),
        formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
    data.setBankName(ByteArray(60, 'n'));
    EXPECT_EQ(data.encode().size(), RdhDiskFileBankConnectionData::kValueLength);
}

TEST(RdhDiskFileBankConnectionData, ShortValuesFailInTheirFieldAndTagsAreChecked)
{
    // One object goes through two failed parses and then a good one, which has to replace whatever
    // the failures left behind.
    RdhDiskFileBankConnectionData data;
    const ByteArray value = filledData().encode();
    EXPECT_EQ(messageOf<ParameterException>([&] {
                  // Cut to 236 bytes, the value lacks just the flag byte at offset 236, so the
                  // fields before it still read and the last one fails.
                  data.parse({RdhTlvCodec::bankConnectionDataTag(), value.subArray(0, 236)});
              }),
              formatMessage(MessageId::PositionTooHighByteArray));
    EXPECT_EQ(messageOf<TagNotFoundException>([&] {
                  data.parse({RdhTlvCodec::bankConnectionTag(), value});
              }),
              formatMessage(MessageId::TagInvalid));
    // Bytes behind the flag byte are not read.
    ByteArray longer(value);
    longer.append(ByteArray(4, 0xEE));
    data.parse({RdhTlvCodec::bankConnectionDataTag(), longer});
    EXPECT_EQ(data.encode(), value);
}

TEST(RdhDiskFileBankConnectionData, EqualityIgnoresBankNameCustomerIdAndCounter)
{
    using Change = void (*)(RdhDiskFileBankConnectionData&);
    // Each row changes one setter's field on fresh data. The lambdas capture nothing, which is
    // what lets them convert to the plain function pointer type above. Code that looks for changes
    // with operator== misses those in the first three rows.
    const struct {
        const char* field;
        Change change;
        bool equal;
    } cases[] = {
        {"bank name", [](auto& d) { d.setBankName(text("Other")); }, true},
        {"customer id", [](auto& d) { d.setCustomerId(text("Other")); }, true},
        {"counter", [](auto& d) { d.setSignatureCounter(77); }, true},
        {"country code", [](auto& d) { d.setCountryCode(text("281")); }, false},
        {"bank code", [](auto& d) { d.setBankCode(text("1")); }, false},
        {"user id", [](auto& d) { d.setUserId(text("U")); }, false},
        {"customer system id", [](auto& d) { d.setCustSysId(text("S")); }, false},
        {"service", [](auto& d) { d.setCommunicationService(9); }, false},
        {"address", [](auto& d) { d.setCommunicationAddress(text("a")); }, false},
        {"key state", [](auto& d) { d.setKeyState(KeyState().setLocked(true)); }, false},
    };
    for (const auto& c : cases) {
        RdhDiskFileBankConnectionData changed = filledData();
        c.change(changed);
        EXPECT_EQ(changed == filledData(), c.equal) << c.field;
    }
}

// Runs the same checks for both variants. The entry type comes from the connection class itself,
// so the entries built here match the variant that parses them.
template <class Connection> class RdhDiskFileBankConnectionTest : public testing::Test {
protected:
    using Entry = typename Connection::KeyEntryType;

    static ByteArray entry(unsigned char usage, int32_t version, int which)
    {
        return entryElement<Entry>(usage, version, which);
    }

    // Puts the value under the bank connection tag and parses it into a new connection. Exceptions
    // pass through to the caller, which lets tests wrap this call in messageOf.
    static Connection parsed(const ByteArray& value)
    {
        Connection connection;
        connection.parse(kv(value), cipherKey());
        return connection;
    }

    // Data with both buffers flagged, so that filed buffers count.
    static ByteArray bufferedData()
    {
        RdhDiskFileBankConnectionData data = filledData();
        data.setKeyState(KeyState().setSignatureKeyBuffered(true).setDecryptionKeyBuffered(true));
        return dataElement(data);
    }
};

using ConnectionTypes = testing::Types<Rdh2DiskFileBankConnection, Rdh10DiskFileBankConnection>;
TYPED_TEST_SUITE(RdhDiskFileBankConnectionTest, ConnectionTypes);

TYPED_TEST(RdhDiskFileBankConnectionTest, WithoutKeyEntriesWritesTheDataAlone)
{
    const ByteArray value = dataElement(filledData());
    const TypeParam connection = TestFixture::parsed(value);
    EXPECT_EQ(connection.encode(cipherKey()), value);
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { (void)connection.getSigningKey(); }),
              formatMessage(MessageId::SignatureKeyMissing));
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { (void)connection.getDecryptionKey(); }),
              formatMessage(MessageId::DecryptionKeyMissing));
}

// Entries stand in the order in which encode writes them: current signing key, current cipher key,
// buffered signing key, buffered cipher key. Any other order would parse but could not come back
// byte for byte.
TYPED_TEST(RdhDiskFileBankConnectionTest, RoundTripsFourEntriesByteForByte)
{
    ByteArray value = TestFixture::bufferedData();
    value.append(TestFixture::entry(RdhDiskFileKeyEntry::kSigningKey, 1, 0));
    value.append(TestFixture::entry(RdhDiskFileKeyEntry::kCipherKey, 1, 1));
    value.append(TestFixture::entry(RdhDiskFileKeyEntry::kSigningKey, 2, 2));
    value.append(TestFixture::entry(RdhDiskFileKeyEntry::kCipherKey, 2, 0));
    const TypeParam connection = TestFixture::parsed(value);
    EXPECT_EQ(connection.encode(cipherKey()), value);
    EXPECT_EQ(connection.getSigningKeyBuffer().getPrivateKey(), keyNumber(2));
    EXPECT_EQ(connection.getDecryptionKeyBuffer().getKeyVersion(), 2u);
    EXPECT_TRUE(TestFixture::parsed(value) == connection);
}

// Accepted counts are none or two to four, as the neighbouring tests show. Both buffers are
// flagged here, so it is the number of entries that gets refused and not a missing flag.
TYPED_TEST(RdhDiskFileBankConnectionTest, OneOrFiveKeyEntriesAreRefused)
{
    for (const int count : {1, 5}) {
        ByteArray value = TestFixture::bufferedData();
        for (int i = 0; i < count; ++i) {
            value.append(TestFixture::entry(RdhDiskFileKeyEntry::kSigningKey, i + 1, 0));
        }
        EXPECT_EQ(messageOf<SecurityFileException>([&] { TestFixture::parsed(value); }),
                  formatMessage(MessageId::ErrorReadingSecurityFileNumberKeyEntries))
            << count;
    }
}

TYPED_TEST(RdhDiskFileBankConnectionTest, NeedsExactlyOneDataRecordAndItsOwnTag)
{
    ByteArray twice = dataElement(filledData());
    twice.append(dataElement(filledData()));
    for (const ByteArray& value : {ByteArray(), twice}) {
        ByteArray withOther = value;
        // The extra element with another tag keeps the first value from being empty, so the parser
        // has something to search and still finds no data record.
        withOther.append(RdhTlvCodec::encode(text("x"), text("ZZ")));
        EXPECT_EQ(messageOf<SecurityFileException>([&] { TestFixture::parsed(withOther); }),
                  formatMessage(MessageId::ErrorReadingBankDataTagBv));
    }
    TypeParam connection;
    EXPECT_EQ(messageOf<TagNotFoundException>([&] {
                  connection.parse(
                      {RdhTlvCodec::bankConnectionDataTag(), dataElement(filledData())},
                      cipherKey());
              }),
              formatMessage(MessageId::TagInvalid));
}

// The expected results follow from filing entries one at a time: a version not above the current
// one takes its place and pushes the old key into the buffer; a higher one goes into the buffer.
// For 3, 2, 1 the current key is 3, then 2 with 3 buffered, then 1 with 2 buffered. For 1, 2, 3
// the last entry replaces version 2 in the buffer. With equal versions the later entry becomes
// current.
TYPED_TEST(RdhDiskFileBankConnectionTest, FilesTheLowerVersionAsCurrentAndTheHigherAsBuffer)
{
    // Keys are told apart by their index (0, 1, 2); the entries come in the
    // order given.
    const struct {
        std::vector<int32_t> versions;
        int current;
        int buffer;
    } cases[] = {
        {{1, 2}, 0, 1}, {{2, 1}, 1, 0}, {{1, 1}, 1, 0}, {{1, 2, 3}, 0, 2}, {{3, 2, 1}, 2, 1},
    };
    for (const auto& c : cases) {
        ByteArray value = TestFixture::bufferedData();
        for (size_t i = 0; i < c.versions.size(); ++i) {
            value.append(TestFixture::entry(RdhDiskFileKeyEntry::kSigningKey, c.versions[i],
                                            static_cast<int>(i)));
        }
        // Signing entries alone are enough for parsing. Encoding such a connection would be
        // refused, since a current signing key needs a current decryption key beside it.
        const TypeParam connection = TestFixture::parsed(value);
        EXPECT_EQ(connection.getSigningKey().getPrivateKey(), keyNumber(c.current))
            << testing::PrintToString(c.versions);
        EXPECT_EQ(connection.getSigningKeyBuffer().getPrivateKey(), keyNumber(c.buffer))
            << testing::PrintToString(c.versions);
    }
}

TYPED_TEST(RdhDiskFileBankConnectionTest, UnflaggedBuffersAreNeitherReadNorWritten)
{
    RdhDiskFileBankConnectionData data = filledData();
    // Replaces the whole key state, because filledData flags the signature key as buffered.
    data.setKeyState(KeyState());
    ByteArray current = dataElement(data);
    current.append(TestFixture::entry(RdhDiskFileKeyEntry::kSigningKey, 1, 0));
    current.append(TestFixture::entry(RdhDiskFileKeyEntry::kCipherKey, 1, 1));
    ByteArray withBuffers = current;
    withBuffers.append(TestFixture::entry(RdhDiskFileKeyEntry::kSigningKey, 2, 2));
    withBuffers.append(TestFixture::entry(RdhDiskFileKeyEntry::kCipherKey, 2, 2));

    const TypeParam connection = TestFixture::parsed(withBuffers);
    // The buffered entries are gone after reading and writing, so whoever files a buffer must set
    // its flag as well or the key is lost.
    EXPECT_EQ(connection.encode(cipherKey()), current);
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { (void)connection.getDecryptionKeyBuffer(); }),
              formatMessage(MessageId::BufferedDecryptionKeyMissing));
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { (void)connection.getSigningKeyBuffer(); }),
              formatMessage(MessageId::BufferedSignatureKeyMissing));
}

// Current keys are written as a pair or not at all, which keeps a written record from having the
// single key entry that parsing refuses. Adding the second key is enough to make the same
// connection writable.
TYPED_TEST(RdhDiskFileBankConnectionTest, RefusesToWriteOneCurrentKeyWithoutTheOther)
{
    TypeParam connection;
    connection.setBankConnectionData(typename TypeParam::DataType());
    connection.setSigningKey(1, keyNumber(0));
    EXPECT_EQ(messageOf<SecurityFileException>([&] { (void)connection.encode(cipherKey()); }),
              formatMessage(MessageId::ErrorWritingSecurityFileKeyEntriesInvalid));
    connection.setDecryptionKey(1, keyNumber(1));
    EXPECT_NO_THROW((void)connection.encode(cipherKey()));
}

// Activation moves the buffered key into the current place, clears its flag and empties the
// buffer, so a second activation finds nothing. The signature counter belongs to the signing key:
// activating the decryption key leaves it at 40, while activating the signing key sets it to 2.
TYPED_TEST(RdhDiskFileBankConnectionTest, ActivatingBuffersMovesKeysFlagsAndCounter)
{
    ByteArray value = TestFixture::bufferedData();
    value.append(TestFixture::entry(RdhDiskFileKeyEntry::kSigningKey, 4, 0));
    value.append(TestFixture::entry(RdhDiskFileKeyEntry::kCipherKey, 4, 1));
    value.append(TestFixture::entry(RdhDiskFileKeyEntry::kSigningKey, 5, 2));
    value.append(TestFixture::entry(RdhDiskFileKeyEntry::kCipherKey, 5, 2));
    TypeParam connection = TestFixture::parsed(value);
    connection.setSignatureCounter(40);

    connection.activateDecryptionKeyBuffer();
    EXPECT_EQ(connection.getSignatureCounter(), 40);
    EXPECT_EQ(connection.getDecryptionKey().getKeyVersion(), 5u);
    EXPECT_FALSE(connection.getKeyState().isDecryptionKeyBuffered());

    connection.activateSigningKeyBuffer();
    EXPECT_EQ(connection.getSignatureCounter(), 2);
    EXPECT_EQ(connection.getSigningKey().getPrivateKey(), keyNumber(2));
    EXPECT_FALSE(connection.getKeyState().isSignatureKeyBuffered());
    EXPECT_EQ(messageOf<KeyNotFoundException>([&] { connection.activateSigningKeyBuffer(); }),
              formatMessage(MessageId::BufferedSignatureKeyMissing));

    // Setting a signing key directly restarts the counter at 1, not 2. A counter that should be
    // kept must be set after the key.
    connection.setSigningKey(9, keyNumber(1));
    EXPECT_EQ(connection.getSignatureCounter(), 1);
}

TYPED_TEST(RdhDiskFileBankConnectionTest, GeneratesKeysOnlyWithAUserIdField)
{
    TypeParam connection;
    EXPECT_EQ(messageOf<SequenceException>([&] { connection.generateUserKeys(64); }),
              formatMessage(MessageId::UserIdSetPriorKeyGeneration));
    EXPECT_EQ(messageOf<SequenceException>([&] { connection.generateSigningKeyBuffer(64); }),
              formatMessage(MessageId::UserIdSetPriorKeyGeneration));

    // Thirty blanks are a user id field that is set.
    connection.setUserId(ByteArray());
    // Generating a buffer does not flag it; the caller has to do that before the buffer counts.
    // The version is 1 because there is no current decryption key yet.
    connection.generateDecryptionKeyBuffer(64);
    EXPECT_EQ(connection.getKeyState().isDecryptionKeyBuffered(), false);
    connection.setKeyState(KeyState().setDecryptionKeyBuffered(true));
    EXPECT_EQ(connection.getDecryptionKeyBuffer().getKeyVersion(), 1u);

    // The argument is the modulus length in bytes, so 64 gives a 512-bit key. Both user keys start
    // at version 1 and must be two different keys.
    connection.generateUserKeys(64);
    EXPECT_EQ(connection.getSigningKey().getModulus().size(), 64u);
    EXPECT_EQ(connection.getSigningKey().getKeyVersion(), 1u);
    EXPECT_EQ(connection.getDecryptionKey().getKeyVersion(), 1u);
    EXPECT_NE(connection.getSigningKey().getPrivateKey(),
              connection.getDecryptionKey().getPrivateKey());
    connection.generateSigningKeyBuffer(64);
    // This new key state flags only the signature buffer, so the earlier decryption flag is gone.
    // The buffered version is 2, one above the current signing key.
    connection.setKeyState(KeyState().setSignatureKeyBuffered(true));
    EXPECT_EQ(connection.getSigningKeyBuffer().getKeyVersion(), 2u);

    const ByteArray written = connection.encode(cipherKey());
    // Three entries are the two current keys and the signing buffer; the decryption buffer is left
    // out because its flag was dropped.
    EXPECT_EQ(RdhTlvCodec::findAll(written, RdhTlvCodec::keyEntryTag()).size(), 3u);
}

TYPED_TEST(RdhDiskFileBankConnectionTest, EqualityFollowsDataAndEntries)
{
    ByteArray value = TestFixture::bufferedData();
    value.append(TestFixture::entry(RdhDiskFileKeyEntry::kSigningKey, 1, 0));
    value.append(TestFixture::entry(RdhDiskFileKeyEntry::kCipherKey, 1, 1));
    const TypeParam original = TestFixture::parsed(value);

    TypeParam renamed = original;
    renamed.setBankName(text("Renamed"));
    renamed.setSignatureCounter(99);
    EXPECT_TRUE(renamed == original);

    TypeParam rekeyed = original;
    // The version stays at 1 and only the key material changes, so equality has to look at the
    // keys themselves.
    rekeyed.setDecryptionKey(1, keyNumber(2));
    EXPECT_TRUE(rekeyed != original);
}

// Each value holds two entries, since a single one would already fail on the entry count and the
// key number would not be reached.
TEST(RdhDiskFileBankConnection, EachVariantRequiresItsOwnKeyNumber)
{
    ByteArray rdh2 = dataElement(filledData());
    rdh2.append(entryElement<Rdh2DiskFileKeyEntry>(RdhDiskFileKeyEntry::kSigningKey, 1, 0));
    rdh2.append(entryElement<Rdh2DiskFileKeyEntry>(RdhDiskFileKeyEntry::kCipherKey, 1, 1));
    Rdh10DiskFileBankConnection rdh10;
    EXPECT_EQ(messageOf<InitMediaException>([&] { rdh10.parse(kv(rdh2), cipherKey()); }),
              formatMessage(MessageId::InvalidKeyNumberUserKeys));

    ByteArray withRdh10 = dataElement(filledData());
    withRdh10.append(entryElement<Rdh10DiskFileKeyEntry>(RdhDiskFileKeyEntry::kSigningKey, 1, 0));
    withRdh10.append(entryElement<Rdh10DiskFileKeyEntry>(RdhDiskFileKeyEntry::kCipherKey, 1, 1));
    Rdh2DiskFileBankConnection connection;
    EXPECT_EQ(messageOf<InitMediaException>([&] { connection.parse(kv(withRdh10), cipherKey()); }),
              formatMessage(MessageId::InvalidKeyNumberUserKeys));
}
