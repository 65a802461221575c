/*
 * Checks the simulated card image that the other tests build on, by sending it raw commands and
 * looking at status words and data. The card remembers which application and file are selected, so
 * the order of the commands within a test matters. Certificates are decoded with openssl and
 * compared with the separate public key files, so that the two descriptions of a key cannot drift
 * apart.
 */
#include "Common/Values/ByteArray.h"

#include "support/OpensslCli.h"
#include "support/SeccosCardImage.h"

#include <gtest/gtest.h>

#include <string>

using namespace ZsTest;
using CardSim::Bytes;
using SecurityApi::ByteArray;

namespace {

namespace Image = ZsTest::SeccosImage;

// Appends the length byte and the data to a four-byte command header: 00 A4 02 0C with 00 03
// becomes 00 A4 02 0C 02 00 03. The length is a single byte, so the data may have at most 255
// bytes.
Bytes withData(Bytes header, const Bytes& data)
{
    header.push_back(static_cast<uint8_t>(data.size()));
    header.insert(header.end(), data.begin(), data.end());
    return header;
}

Bytes hex(const std::string& text)
{
    const ByteArray bytes = ByteArray::fromHex(text);
    return Bytes(bytes.get(), bytes.get() + bytes.size());
}

std::string hexOf(const Bytes& bytes)
{
    return ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size())).toHexString();
}

// The whole of a transparent file of DF_SIG, read in blocks.
Bytes readSigFile(CardSim::SimulatedCard& card, uint16_t fid)
{
    // DF_SIG is selected by name first, because the file id in the next command is looked up in
    // the current application.
    EXPECT_EQ(card.transmit(withData({0x00, 0xA4, 0x04, 0x0C}, hex("D27600006601"))).statusWord,
              0x9000);
    EXPECT_EQ(card.transmit(withData({0x00, 0xA4, 0x02, 0x0C},
                                     {static_cast<uint8_t>(fid >> 8), uint8_t(fid & 0xFF)}))
                  .statusWord,
              0x9000);
    Bytes content;
    for (;;) {
        // The offset is the number of bytes read so far, split into high and low byte: after two
        // full blocks of 128 bytes it is 256, sent as 01 00.
        const auto answer = card.transmit({0x00, 0xB0, static_cast<uint8_t>(content.size() >> 8),
                                           static_cast<uint8_t>(content.size() & 0xFF), 0x80});
        // The data is kept before the status is checked, because the last, shorter block can
        // arrive together with a status other than 9000.
        content.insert(content.end(), answer.data.begin(), answer.data.end());
        if (answer.statusWord != 0x9000) {
            return content;
        }
    }
}

} // namespace

TEST(SeccosCardImage, CertificatesHoldTheKeysOfThePublicKeyFiles)
{
    auto card = Image::make();
    const struct {
        uint16_t certificate;
        uint16_t publicKey;
    } pairs[] = {{0xC500, 0x0E02}, {0xC200, 0x0E03}, {0xC000, 0x0E04}};
    for (const auto& p : pairs) {
        const Bytes file = readSigFile(*card, p.certificate);
        ASSERT_GE(file.size(), 4u);
        ASSERT_EQ(file[0], 0x30);
        ASSERT_EQ(file[1], 0x82);
        // The header's own four bytes are added to the length it states: 30 82 02 10 gives 2 * 256
        // + 16 + 4 = 532. The rest of the file is cut off before openssl sees it.
        const size_t length = size_t(file[2]) * 256 + file[3] + 4;
        ASSERT_LT(length, file.size()); // the file is longer than its certificate
        const std::string der(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
        const std::string modulus =
            opensslValue({"x509", "-inform", "DER", "-noout", "-modulus"}, der);

        const Bytes key = readSigFile(*card, p.publicKey);
        ASSERT_GE(key.size(), 4u);
        EXPECT_EQ(key[0], 0x81);
        // The modulus of n bytes starts at offset 4 and is followed by the exponent's four-byte
        // header. With n = 128 that header is at 132, its length bytes are at 134 and 135, and the
        // exponent starts at 136.
        const size_t n = size_t(key[2]) * 256 + key[3];
        ASSERT_GE(key.size(), 8 + n);
        EXPECT_EQ(hexOf(Bytes(key.begin() + 4, key.begin() + 4 + static_cast<ptrdiff_t>(n))),
                  modulus)
            << std::hex << p.certificate;
        EXPECT_EQ(key[4 + n], 0x82);
        const size_t e = size_t(key[6 + n]) * 256 + key[7 + n];
        // Taken up to the end of the file, so bytes after the exponent would fail here too.
        EXPECT_EQ(hexOf(Bytes(key.begin() + 8 + static_cast<ptrdiff_t>(n), key.end())), "010001");
        EXPECT_EQ(e, 3u);
    }
}

TEST(SeccosCardImage, MediumIdIsTheSameInTheMfAndTheStandardApplication)
{
    Image::Options options;
    options.generation = 6;
    auto card = Image::make(options);
    const Bytes id = Image::mediumId(options);
    ASSERT_EQ(id.size(), 24u);
    EXPECT_EQ(id[23], 6);
    // The automatic TAN PIN is the hex text of bytes 3 to 8 of the medium id.
    EXPECT_EQ(hexOf(Bytes(id.begin() + 3, id.begin() + 9)), Image::autoTanPin(options));
    EXPECT_EQ(card->transmit(withData({0x00, 0xA4, 0x00, 0x0C}, {0x3F, 0x00})).statusWord, 0x9000);
    EXPECT_EQ(card->transmit(withData({0x00, 0xA4, 0x02, 0x0C}, {0x00, 0x03})).statusWord, 0x9000);
    EXPECT_EQ(card->transmit({0x00, 0xB2, 0x01, 0x04, 0x00}).data, id);
    EXPECT_EQ(
        card->transmit(withData({0x00, 0xA4, 0x04, 0x0C}, hex("D2760000254E500100"))).statusWord,
        0x9000);
    // Reads the record without selecting the file: the upper five bits of CC are the short file id
    // 25, and the final 18 asks for 24 bytes.
    EXPECT_EQ(card->transmit(hex("00B201CC18")).data, id);
}

TEST(SeccosCardImage, RetryCountersAreLiveAndOptionsShapeTheCard)
{
    Image::Options options;
    options.transportCardPin = true;
    options.dfTan = false;
    options.dsKey = false;
    auto card = Image::make(options);
    EXPECT_EQ(card->transmit(hex("002000030463617264")).statusWord, 0x6400);
    EXPECT_EQ(card->transmit(hex("00200003")).statusWord, 0x63D3);
    EXPECT_EQ(card->transmit(withData({0x00, 0xA4, 0x04, 0x0C}, hex("D27600006601"))).statusWord,
              0x9000);
    // A wrong PIN answers 63C2, where the last digit is the number of tries left. The record read
    // below must show the same 2.
    EXPECT_EQ(card->transmit(hex("0020008108261234FFFFFFFFFF")).statusWord, 0x63C2);
    EXPECT_EQ(card->transmit(hex("00A4020C020016")).statusWord, 0x9000);
    // The initial count, then the count left.
    EXPECT_EQ(card->transmit(hex("00B2010400")).data, (Bytes{0x03, 0x02}));
    // The right PIN sets the count back from 2 to 3, which the same record shows at once.
    EXPECT_EQ(card->transmit(hex("002000810826246810FFFFFFFF")).statusWord, 0x9000);
    EXPECT_EQ(card->transmit(hex("00B2010400")).data, (Bytes{0x03, 0x03}));
    // Without the signature key the file still exists, but its 8 bytes only have room for the two
    // four-byte element headers.
    EXPECT_EQ(readSigFile(*card, 0x0E04).size(), 8u);
    // With dfTan off the application cannot be selected by its name, and the card answers 6A82,
    // not found.
    EXPECT_EQ(
        card->transmit(withData({0x00, 0xA4, 0x04, 0x0C}, hex("D27600002554440100"))).statusWord,
        0x6A82);
}
