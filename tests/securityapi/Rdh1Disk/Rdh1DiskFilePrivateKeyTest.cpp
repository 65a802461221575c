/*
 * Checks how an RSA private key becomes an encrypted record under a 16-byte password key and how
 * it is read back. Some tests let the class encode a real key; one of these opens the bytes with
 * the openssl program. Others build a plain record by hand from a table of offsets and bit
 * lengths, pad and encrypt it, and give it to the reader. Both ways end in one comparison of the
 * seven components. Damaged records and incomplete keys must fail with the expected message.
 */
#include "Rdh1Disk/Rdh1DiskFilePrivateKey.h"
#include "Common/Crypto/Padding.h"
#include "Common/Crypto/TripleDes.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"
#include "support/RsaKeyMaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::messageOf;

namespace {

ByteArray passwordKey()
{
    ByteArray key = ByteArray::fromHex("0F1E2D3C4B5A69788796A5B4C3D2E1F0");
    key.setSensitive();
    return key;
}

// The bytes count up from first and wrap at 256: filled(8, 0x30) is 30, 31 and so on to 37. A
// component read one byte off therefore does not compare equal.
ByteArray filled(uint32_t length, unsigned char first)
{
    ByteArray bytes(length, 0);
    for (uint32_t i = 0; i < length; ++i) {
        bytes.at(i) = static_cast<unsigned char>(first + i);
    }
    return bytes;
}

// A plain record written out by hand: the components at the given
// offsets, each with the given bit length.
struct Component {
    ByteArray bytes;
    uint16_t offset = 0;
    uint16_t bits = 0;
};

// Bytes 0 to 7 stand for the random prefix, 8 and 9 hold the length, 10 the version, 11 the type.
// Table entry i starts at 12 + 4 * i, offset before bit count, so seven entries end at 40. The
// defaults 1 and 3 are values the reader accepts. Bytes not written to stay zero.
ByteArray plainRecord(const std::vector<Component>& components, uint32_t length,
                      unsigned char version = 1, unsigned char type = 3)
{
    ByteArray record(length, 0);
    record.replace(0, ByteArray::fromHex("A0A1A2A3A4A5A6A7"));
    // Two bytes, high byte first: a length of 120 becomes 00 78.
    record.replace(8, ByteArray(static_cast<int32_t>(length), 2, false));
    record.at(10) = version;
    record.at(11) = type;
    for (size_t i = 0; i < components.size(); ++i) {
        record.replace(12 + 4 * static_cast<uint32_t>(i),
                       ByteArray(components[i].offset, 2, false));
        record.replace(14 + 4 * static_cast<uint32_t>(i), ByteArray(components[i].bits, 2, false));
        // A component stated beyond the record is left out of it.
        if (components[i].offset + components[i].bytes.size() <= length) {
            record.replace(components[i].offset, components[i].bytes);
        }
    }
    return record;
}

// TripleDes::encrypt adds no padding of its own, so it is added here; a plain record of 120 bytes
// comes out as 128. The eight zero bytes are the CBC start value, which the reader has to share.
ByteArray encrypted(const ByteArray& plain)
{
    return TripleDes::encrypt(passwordKey(), Padding::addFFPadding(plain), ByteArray(8, 0));
}

// Seven components one after the other from offset 40.
std::vector<Component> inOrder(const std::vector<ByteArray>& parts)
{
    std::vector<Component> components;
    uint16_t offset = 40;
    for (const ByteArray& part : parts) {
        components.push_back({part, offset, static_cast<uint16_t>(8 * part.size())});
        // With parts() the offsets come out as 40, 56, 64, 72, 80, 88 and 104, and the last part
        // ends at 120.
        offset = static_cast<uint16_t>(offset + part.size());
    }
    return components;
}

// Table order, which expectParts relies on: modulus, two primes, two exponents, two CRT factors.
// The value ranges do not overlap, so components mixed up by the reader show. The numbers form no
// real RSA key; the reader goes by the layout.
const std::vector<ByteArray>& parts()
{
    static const std::vector<ByteArray> all{filled(16, 0x10), filled(8, 0x30), filled(8, 0x40),
                                            filled(8, 0x50),  filled(8, 0x60), filled(16, 0x70),
                                            filled(16, 0x90)};
    return all;
}

void expectParts(const Rdh1DiskFilePrivateKey& record, const std::vector<ByteArray>& expected)
{
    EXPECT_EQ(record.getModulus(), expected[0]);
    EXPECT_EQ(record.getPrime1(), expected[1]);
    EXPECT_EQ(record.getPrime2(), expected[2]);
    EXPECT_EQ(record.getExponent1(), expected[3]);
    EXPECT_EQ(record.getExponent2(), expected[4]);
    EXPECT_EQ(record.getCrtFactorP(), expected[5]);
    EXPECT_EQ(record.getCrtFactorQ(), expected[6]);
}

// A 768-bit key whose components all have their full lengths.
RsaPrivateKey fullLengthKey()
{
    const RsaPrivateKey& key = ZsTest::rsaTestKey(768).privateKey;
    // Takes the part by value, so the shared test key stays unchanged. Padding fixes the sizes on
    // which the expected offsets rest: 40 + 96 + 4 * 48 + 2 * 96 = 520.
    auto full = [](ByteArray part, uint32_t length) {
        part.padLeft(length, 0);
        return part;
    };
    return RsaPrivateKey(full(key.getModulus(), 96), full(key.getPrime1(), 48),
                         full(key.getPrime2(), 48), full(key.getExponent1(), 48),
                         full(key.getExponent2(), 48), full(key.getCrtFactorP(), 96),
                         full(key.getCrtFactorQ(), 96));
}

// A second implementation of the cipher, so a mistake made alike in encoding and decoding would
// still show. With -nopad the padding bytes stay in the output, where the test can look at them.
std::string opensslDecrypt(const ByteArray& record)
{
    return ZsTest::opensslOutput({"enc", "-d", "-des-ede-cbc", "-K", passwordKey().toHexString(),
                                  "-iv", "0000000000000000", "-nopad"},
                                 record.toStdString());
}

} // namespace

TEST(Rdh1DiskFilePrivateKey, AFullLength768BitKeyIsA520ByteRecordPaddedTo528)
{
    const RsaPrivateKey key = fullLengthKey();
    Rdh1DiskFilePrivateKey record(key);
    const ByteArray bytes = record.encode(passwordKey());
    ASSERT_EQ(bytes.size(), 528u);
    EXPECT_EQ(record.getRecordLength(), 520u);

    // The openssl program opens it with the password key.
    const ByteArray plain(opensslDecrypt(bytes));
    ASSERT_EQ(plain.size(), 528u);
    EXPECT_EQ(plain.subArray(0, 8), record.getRandomPrefix());
    // Length 0208 is 520, then version 01 and type 03, then the modulus entry: offset 0028 is 40,
    // and 0300 is 768 bits.
    EXPECT_EQ(plain.subArray(8, 8).toHexString(), "0208010300280300");
    // The other six entries. The first, 0088 0180, means offset 136 and 384 bits, or 48 bytes; the
    // last, 01A8 0300, means offset 424 and 96 bytes, which ends at 520.
    EXPECT_EQ(plain.subArray(16, 24).toHexString(),
              "0088018000B8018000E80180011801800148030001A80300");
    EXPECT_EQ(plain.subArray(40, 96), key.getModulus());
    EXPECT_EQ(plain.subArray(136, 48), key.getPrime1());
    EXPECT_EQ(plain.subArray(424, 96), key.getCrtFactorQ());
    // 520 is already a multiple of 8, yet a whole block of padding follows; its last byte gives
    // the padding length.
    EXPECT_EQ(plain.subArray(520, 8).toHexString(), "FFFFFFFFFFFFFF08");

    const Rdh1DiskFilePrivateKey read(bytes, passwordKey());
    expectParts(read, {key.getModulus(), key.getPrime1(), key.getPrime2(), key.getExponent1(),
                       key.getExponent2(), key.getCrtFactorP(), key.getCrtFactorQ()});
    EXPECT_TRUE(read.getPrime1().isSensitive());
    EXPECT_FALSE(read.getModulus().isSensitive());
}

// The start value of the cipher is fixed, so the random prefix in the first block is what makes
// two encodings of one key differ. CBC chaining carries the difference into the blocks behind it.
TEST(Rdh1DiskFilePrivateKey, EveryEncodingIsFreshAndDecodesToTheSameKey)
{
    const RsaPrivateKey& key = ZsTest::rsaTestKey(768).privateKey;
    Rdh1DiskFilePrivateKey record(key);
    const ByteArray first = record.encode(passwordKey());
    const ByteArray second = Rdh1DiskFilePrivateKey(key).encode(passwordKey());
    EXPECT_NE(first, second);
    const Rdh1DiskFilePrivateKey a(first, passwordKey());
    const Rdh1DiskFilePrivateKey b(second, passwordKey());
    EXPECT_NE(a.getRandomPrefix(), b.getRandomPrefix());
    for (const Rdh1DiskFilePrivateKey* read : {&a, &b}) {
        expectParts(*read, {key.getModulus(), key.getPrime1(), key.getPrime2(), key.getExponent1(),
                            key.getExponent2(), key.getCrtFactorP(), key.getCrtFactorQ()});
    }
}

TEST(Rdh1DiskFilePrivateKey, ReadsOddBitLengthsComponentsOutOfOrderAndAnyRecordLength)
{
    // A 511-bit p still takes 64 bytes.
    std::vector<ByteArray> wide = parts();
    wide[1] = filled(64, 0x01);
    std::vector<Component> odd = inOrder(wide);
    odd[1].bits = 511;
    // The parts end at 40 + 136 = 176 in a record of 184 bytes, so the reader also has to put up
    // with eight unused bytes at the end.
    expectParts(Rdh1DiskFilePrivateKey(encrypted(plainRecord(odd, 40 + 64 + 80)), passwordKey()),
                wide);

    // The modulus first, as it must be, the other components backwards,
    // each at its stated offset.
    std::vector<Component> backwards = inOrder(parts());
    uint16_t offset = static_cast<uint16_t>(40 + parts()[0].size());
    // Stops before the modulus, which stays at 40. The table keeps its order and only the offsets
    // change: the last factor moves to 56, the one before it to 72, the first prime to 112. That
    // leaves offset at 120, the record length.
    for (auto it = backwards.rbegin(); it + 1 != backwards.rend(); ++it) {
        it->offset = offset;
        offset = static_cast<uint16_t>(offset + it->bytes.size());
    }
    expectParts(Rdh1DiskFilePrivateKey(encrypted(plainRecord(backwards, offset)), passwordKey()),
                parts());

    // The record length field is not checked; a record of a multiple of 8
    // bytes gets eight padding bytes.
    ByteArray plain = plainRecord(inOrder(parts()), 120);
    plain.replace(8, ByteArray::fromHex("7777"));
    const ByteArray bytes = encrypted(plain);
    EXPECT_EQ(bytes.size(), 128u);
    const Rdh1DiskFilePrivateKey read(bytes, passwordKey());
    expectParts(read, parts());
    EXPECT_EQ(read.getRecordLength(), 0x7777);
}

TEST(Rdh1DiskFilePrivateKey, RefusesDamagedRecords)
{
    std::vector<Component> beyond = inOrder(parts());
    // 17 bytes from offset 104 would end at 121, one past the record.
    beyond[6].bits = 8 * 17;
    std::vector<Component> far = inOrder(parts());
    // Starts beyond the record; plainRecord leaves the bytes out but still writes the table entry.
    far[2].offset = 500;
    ByteArray plain = plainRecord(inOrder(parts()), 120);
    ByteArray wrongOffset(plain);
    wrongOffset.replace(12, ByteArray::fromHex("0029"));
    ByteArray badFiller = Padding::addFFPadding(plain);
    // The padding is seven FF bytes and a final 08; this spoils the last FF.
    badFiller.at(badFiller.size() - 2) = 0xFE;
    ByteArray longPadding = Padding::addFFPadding(plain);
    longPadding.at(longPadding.size() - 1) = 17;

    struct Case {
        ByteArray record;
        MessageId id;
    };
    // Where version and type are both wrong the version is reported, so it is checked first. The
    // two padding cases call encrypt directly, because encrypted() would put correct padding
    // behind the damaged one.
    const std::vector<Case> cases{
        {encrypted(plainRecord(inOrder(parts()), 120, 2, 3)), MessageId::InvalidKeyVersion},
        {encrypted(plainRecord(inOrder(parts()), 120, 1, 2)), MessageId::TypePrivateRsaKeyInvalid},
        {encrypted(plainRecord(inOrder(parts()), 120, 2, 2)), MessageId::InvalidKeyVersion},
        {encrypted(wrongOffset), MessageId::ConstantModulusOffsetInvalid},
        {encrypted(plainRecord(beyond, 120)), MessageId::OffsetLengthBiggerThanByteArray},
        {encrypted(plainRecord(far, 120)), MessageId::OffsetOutBounds},
        {TripleDes::encrypt(passwordKey(), badFiller, ByteArray(8, 0)),
         MessageId::FillerByteNot0xFF},
        {TripleDes::encrypt(passwordKey(), longPadding, ByteArray(8, 0)),
         MessageId::LengthBytePadding16},
    };
    // If nothing is thrown, the message stays empty and the comparison fails.
    for (const Case& c : cases) {
        std::string message;
        try {
            Rdh1DiskFilePrivateKey(c.record, passwordKey());
        } catch (const BaseException& e) {
            message = e.getMessage();
        }
        EXPECT_EQ(message, formatMessage(c.id)) << formatMessage(c.id);
    }
    EXPECT_EQ(messageOf<ParameterException>(
                  [&] { Rdh1DiskFilePrivateKey(encrypted(plain), ByteArray(15, 1)); }),
              formatMessage(MessageId::LengthTripleDesKeyNot16));
}

TEST(Rdh1DiskFilePrivateKey, AnEmptyComponentIsRefusedWhenWritten)
{
    const RsaPrivateKey& key = ZsTest::rsaTestKey(768).privateKey;
    // The first round leaves out the factor for p, the second the one for q. The constructor takes
    // such a key; encode is what refuses it.
    for (int missing = 0; missing < 2; ++missing) {
        const RsaPrivateKey partial(key.getModulus(), key.getPrime1(), key.getPrime2(),
                                    key.getExponent1(), key.getExponent2(),
                                    missing == 0 ? ByteArray() : key.getCrtFactorP(),
                                    missing == 1 ? ByteArray() : key.getCrtFactorQ());
        Rdh1DiskFilePrivateKey record(partial);
        EXPECT_EQ(messageOf<ContentException>([&] { record.encode(passwordKey()); }),
                  formatMessage(MessageId::ValueMissing));
    }
    // An entirely empty key fails in the constructor already. The braces matter: with round
    // brackets the statement would declare a function named RsaPrivateKey and construct nothing.
    EXPECT_EQ(messageOf<ContentException>([] { Rdh1DiskFilePrivateKey{RsaPrivateKey()}; }),
              formatMessage(MessageId::ValueMissing));
}
