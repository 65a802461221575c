/*
 * Pins the byte layout of the two bank records in an RDH1 key file, the 125-byte connection and
 * the 300-byte bank key. Records built through setters or constructors are encoded and compared
 * with bytes at fixed offsets, and such bytes are decoded and encoded again. Both records take
 * their value from a TLV element, check its tag, drop surplus bytes and refuse short values.
 * Failed calls are expected to leave the record as it was.
 */
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyState.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnection.h"
#include "Rdh1Disk/Rdh1DiskFileBankConnectionContainer.h"
#include "Rdh1Disk/Rdh1DiskFileBankKey.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

ByteArray text(const std::string& value)
{
    return ByteArray(value);
}

// Fills up with blanks on the right, as the records do. The value must not be longer than the
// width, because the unsigned subtraction would wrap round to a huge count.
std::string padded(const std::string& value, size_t width)
{
    return value + std::string(width - value.size(), ' ');
}

// Country 280, bank 12030000, "Testbank", user "USER1", customer system
// "SYS1", ring 0x1234, service 2, address "hbci.example.org", add-on "01",
// key state 0x15.
ByteArray goldenConnection()
{
    // The five texts take 3 + 8 + 20 + 30 + 30 = 91 bytes. The ring number follows at 91, the
    // service at 93, the address at 94, the add-on at 122 and the key state at 124, which makes
    // 125 bytes.
    ByteArray value(padded("280", 3) + padded("12030000", 8) + padded("Testbank", 20) +
                    padded("USER1", 30) + padded("SYS1", 30));
    value.append(ByteArray::fromHex("123402"));
    value.append(text(padded("hbci.example.org", 28) + "01"));
    value.append(static_cast<unsigned char>(0x15));
    return value;
}

TlvElement f4(const ByteArray& value)
{
    return TlvElement(ByteArray(kRdh1BankConnectionTag), value);
}

TlvElement f5(const ByteArray& value)
{
    return TlvElement(ByteArray(kRdh1BankKeyTag), value);
}

// Sets the same contents as goldenConnection() through the setters, with unpadded texts. The two
// must encode alike, so a change to one of them has to be made in the other.
Rdh1DiskFileBankConnection builtConnection()
{
    Rdh1DiskFileBankConnection connection;
    connection.setCountryCode(text("280"));
    connection.setBankCode(text("12030000"));
    connection.setBankName(text("Testbank"));
    connection.setUserId(text("USER1"));
    connection.setCustSysId(text("SYS1"));
    connection.setKeyRingNumber(0x1234);
    connection.setCommunicationService(2);
    connection.setCommunicationAddress(text("hbci.example.org"));
    connection.setCommunicationAddressAddOn(text("01"));
    KeyState state;
    // Together these three calls have to produce the state byte 0x15; the comparison of the
    // encoded records depends on it.
    state.setUserCipherKeyActive(false).setBankSigningKeyValidated(true).setSignatureKeyBuffered(
        true);
    connection.setKeyState(state);
    return connection;
}

} // namespace

TEST(Rdh1DiskFileBankConnection, A125ByteValueRoundTripsAndEqualsTheBuiltRecord)
{
    const ByteArray value = goldenConnection();
    ASSERT_EQ(value.size(), 125u);
    Rdh1DiskFileBankConnection read;
    read.decode(f4(value));
    EXPECT_EQ(read.encode(), value);
    EXPECT_EQ(read.getBankCode().toStdString(), "12030000");
    // Getters hand out the whole field with its blanks: USER1 comes back as 30 characters.
    EXPECT_EQ(read.getUserId().toStdString(), padded("USER1", 30));
    EXPECT_EQ(read.getKeyRingNumber(), 0x1234);
    EXPECT_EQ(read.getCommunicationService(), 2);
    EXPECT_EQ(read.getCommunicationAddressAddOn().toStdString(), "01");
    EXPECT_FALSE(read.getKeyState().isUserCipherKeyActive());
    EXPECT_TRUE(read.getKeyState().isBankCipherKeyValidated());
    EXPECT_TRUE(read.getKeyState().isSignatureKeyBuffered());

    const Rdh1DiskFileBankConnection built = builtConnection();
    EXPECT_EQ(built.encode(), value);
    // Offset 91 is the end of the five texts. The ring number 0x1234 is stored with its high byte
    // first.
    EXPECT_EQ(built.encode().subArray(91, 2).toHexString(), "1234");
    EXPECT_TRUE(read == built);

    // A longer value reads the same; its extra bytes are dropped.
    ByteArray longer(value);
    longer.append(ByteArray::fromHex("AABB"));
    Rdh1DiskFileBankConnection other;
    other.decode(f4(longer));
    EXPECT_TRUE(other == read);
    EXPECT_EQ(other.encode(), value);
}

TEST(Rdh1DiskFileBankConnection, ShortValuesAndOtherTagsAreRefused)
{
    Rdh1DiskFileBankConnection connection = builtConnection();
    // With 124 bytes only the final state byte is absent, which fails as an access to a single
    // position. With 120 bytes the address field, bytes 94 to 121, is already cut, which fails as
    // a range and gives another message.
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { connection.decode(f4(goldenConnection().subArray(0, 124))); }),
              formatMessage(MessageId::PositionTooHighByteArray));
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { connection.decode(f4(goldenConnection().subArray(0, 120))); }),
              formatMessage(MessageId::OffsetLengthBiggerThanByteArray));
    EXPECT_EQ(messageOf<TagNotFoundException>([&] { connection.decode(f5(goldenConnection())); }),
              formatMessage(MessageId::TagInvalid));
    EXPECT_EQ(messageOf<TagNotFoundException>([&] {
                  // The tag is compared as a whole: F4 followed by a second byte is not the tag
                  // F4.
                  connection.decode(TlvElement(ByteArray::fromHex("F400"), goldenConnection()));
              }),
              formatMessage(MessageId::TagInvalid));
    // None of the failed calls changed a field, even though the short values held many readable
    // fields ahead of the cut.
    EXPECT_TRUE(connection == builtConnection());
}

TEST(Rdh1DiskFileBankConnection, TextsArePaddedToTheirWidthOrRefused)
{
    Rdh1DiskFileBankConnection connection;
    // An empty record has blanks in its text fields and zeros in its numbers: 91 blanks, three
    // zero bytes for ring and service, 30 blanks for address and add-on, and a zero state byte.
    EXPECT_EQ(connection.encode().toHexString(),
              ByteArray(std::string(91, ' ')).toHexString() + "000000" +
                  ByteArray(std::string(30, ' ')).toHexString() + "00");
    connection.setBankCode(text("12345678"));
    EXPECT_EQ(connection.getBankCode().toStdString(), "12345678");
    connection.setBankCode(text("1234567"));
    EXPECT_EQ(connection.getBankCode().toStdString(), "1234567 ");
    // Nine characters exceed the field of eight. The setter refuses them and keeps the earlier
    // value, which the next check reads back.
    EXPECT_EQ(messageOf<ParameterException>([&] { connection.setBankCode(text("123456789")); }),
              formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
    EXPECT_EQ(connection.getBankCode().toStdString(), "1234567 ");
    EXPECT_EQ(
        messageOf<ParameterException>([&] { connection.setUserId(text(std::string(31, 'U'))); }),
        formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
}

TEST(Rdh1DiskFileBankConnection, RecordsFromDifferentElementsCompareByFields)
{
    Rdh1DiskFileBankConnection a;
    a.decode(f4(goldenConnection()));
    ByteArray longer = goldenConnection();
    // The extra byte makes the source elements differ while the decoded fields agree, so equality
    // must not look at the element a record came from.
    longer.append(static_cast<unsigned char>(0));
    Rdh1DiskFileBankConnection b;
    b.decode(f4(longer));
    EXPECT_TRUE(a == b);
    b.setCommunicationService(3);
    EXPECT_FALSE(a == b);

    Rdh1DiskFileBankConnectionContainer container;
    container.append(a);
    container.append(builtConnection());
    EXPECT_EQ(container.count(), 2u);
    // A record read from bytes and one built by setters are equal, in the container as well.
    EXPECT_TRUE(container.at(1) == a);
}

TEST(Rdh1DiskFileBankKey, StoresItsFieldsAtTheirPlaces)
{
    ByteArray modulus(96, 0xC3);
    // After the bank code come key number 1, version 3 and key type 2. The encoded order differs:
    // the version stands ahead of the number.
    const Rdh1DiskFileBankKey key(text("280"), text("1203"), 1, 3, 2, text("Bank cipher key"),
                                  modulus, ByteArray::fromHex("010001"));
    const ByteArray value = key.encode();
    // 3 + 8 for country and bank, three single bytes, 30 for the name and 128 each for modulus and
    // exponent give 300.
    ASSERT_EQ(value.size(), 300u);
    EXPECT_EQ(value.subArray(0, 11).toStdString(), "2801203    ");
    // Version 3, number 1, then the kind. The kind is the key type less one: type 2 is stored as
    // 1, type 1 as 0.
    EXPECT_EQ(value.subArray(11, 3).toHexString(), "030101");
    EXPECT_EQ(value.subArray(14, 30).toStdString(), padded("Bank cipher key", 30));
    // Numbers are filled up on the left, unlike texts. A 96-byte modulus leaves 32 zero bytes at
    // 44 and starts at 76.
    EXPECT_EQ(value.subArray(44, 32), ByteArray(32, 0));
    EXPECT_EQ(value.subArray(76, 96), modulus);
    ByteArray exponent = ByteArray::fromHex("010001");
    exponent.padLeft(128, 0);
    EXPECT_EQ(value.subArray(172, 128), exponent);
    // The getter returns the padded field of 128 bytes, not the 96 bytes that were passed in.
    EXPECT_EQ(key.getModulus().size(), 128u);
    EXPECT_EQ(key.getKeyType(), 2);

    Rdh1DiskFileBankKey read;
    ByteArray longer(value);
    longer.append(ByteArray::fromHex("EE"));
    read.decode(f5(longer));
    EXPECT_EQ(read.encode(), value);
    EXPECT_EQ(read.getKeyVersion(), 3);
    EXPECT_EQ(read.getKeyNumber(), 1);
    EXPECT_EQ(read.getKeyType(), 2);
    EXPECT_EQ(read.getBankCode().toStdString(), "1203    ");
    EXPECT_EQ(read.getModulus(), key.getModulus());
    EXPECT_EQ(read.getExponent(), key.getExponent());

    const Rdh1DiskFileBankKey signing(text("280"), text("1203"), 1, 1, 1, text("S"), modulus,
                                      ByteArray::fromHex("03"));
    EXPECT_EQ(signing.encode().at(13), 0);
    EXPECT_EQ(signing.getKeyType(), 1);
}

TEST(Rdh1DiskFileBankKey, RefusesUserKeyTypesUnknownKindsAndOtherTags)
{
    // Type 0 lies outside the bank key types 1 and 2. The second call has a valid type but a
    // modulus of 129 bytes, one more than the field holds.
    EXPECT_EQ(messageOf<ParameterException>([] {
                  Rdh1DiskFileBankKey(text("280"), text("1"), 1, 1, 0, text("U"), ByteArray(96, 1),
                                      ByteArray::fromHex("03"));
              }),
              formatMessage(MessageId::OnlyBankKeysPermitted));
    EXPECT_EQ(messageOf<ParameterException>([] {
                  Rdh1DiskFileBankKey(text("280"), text("1"), 1, 1, 1, text("U"), ByteArray(129, 1),
                                      ByteArray::fromHex("03"));
              }),
              formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
    ByteArray value = Rdh1DiskFileBankKey(text("280"), text("1"), 1, 1, 1, text("S"),
                                          ByteArray(96, 1), ByteArray::fromHex("03"))
                          .encode();
    // Byte 13 is the kind, after 11 bytes of country and bank code, the version and the number.
    // The value 2 would correspond to key type 3, which is no bank key.
    value.at(13) = 2;
    Rdh1DiskFileBankKey read;
    read.decode(f5(value));
    EXPECT_EQ(read.getKeyKind(), 2);
    // Decoding accepts an unknown kind; the error appears only when the key type is asked for.
    // Callers of getKeyType() must therefore expect this exception from a record that was read
    // without one.
    EXPECT_EQ(messageOf<SecurityFileException>([&] { read.getKeyType(); }),
              formatMessage(MessageId::PublicKeyTypeUnknown));
    EXPECT_EQ(messageOf<TagNotFoundException>([&] { read.decode(f4(value)); }),
              formatMessage(MessageId::TagInvalid));
    // The exponent occupies bytes 172 to 299, so 299 bytes cut off its last one. The kind from the
    // earlier successful decode is still there afterwards.
    EXPECT_EQ(messageOf<ParameterException>([&] { read.decode(f5(value.subArray(0, 299))); }),
              formatMessage(MessageId::OffsetLengthBiggerThanByteArray));
    EXPECT_EQ(read.getKeyKind(), 2);
}
