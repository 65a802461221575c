/*
 * These tests cover the card's start, its medium id, the low-level command exchange and the
 * properties it answers on its own. They check results and also the exact command log, so an
 * extra, missing or reordered command fails them. Tests that use startOn() see a log without the
 * start's commands, while those that use makeOn() see the log from the very first command.
 */
#include "DbSignCardTestBase.h"

#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Messages/Messages.h"

#include <gmock/gmock.h>

namespace ZsTest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Both SELECT commands are logged without a Le byte; the fifth byte counts the identifier, 0C for
// 12 bytes here and 07 for 7 below.
constexpr const char* kSelectSafeSign = "00A404000CA000000063504B43532D3135";
constexpr const char* kSelectCardManager = "00A4040007A0000000030000";

TEST_F(DbSignCardTest, StartRecognisesTheNameAnywhereInTokenInfoAndReadsTheMediumId)
{
    // READ BINARY fetches 0x75 = 117 bytes, so the last offset, 89, leaves exactly 28 bytes up to
    // the end of the data.
    for (const size_t offset : {size_t{0}, size_t{40}, size_t{117 - 28}}) {
        DbSignImage::Options options;
        options.tokenOffset = offset;
        makeOn(options);
        factory->getMedia()->start();
        EXPECT_EQ(dbSignHex(DbSignImage::mediumId(options)),
                  factory->getMedia()->getMediaId().toHexString())
            << offset;
        // The CPLC is read under the card manager and the serial number under SafeSign, so
        // SafeSign has to be selected a second time in between.
        EXPECT_THAT(log(),
                    ElementsAre(kSelectSafeSign, "00A4000C023F00", "00A40200025032", "00B0000075",
                                kSelectCardManager, "80CA9F7F2D", kSelectSafeSign, "00CA010008"));
        // The card is taken out so that the next pass can insert its own.
        rig.remove();
    }
}

TEST_F(DbSignCardTest, AnotherCardFailsTheStartWithMessage61)
{
    DbSignImage::Options options;
    // Just the token text differs from a good card, so the start fails on recognition and not on a
    // missing file.
    options.tokenText = "Deutsche Bank Signatur Card";
    makeOn(options);
    try {
        factory->getMedia()->start();
        FAIL() << "started";
    } catch (const SecurityApi::InitMediaException& e) {
        EXPECT_EQ(SecurityApi::formatMessage(SecurityApi::MessageId::ErrorInitialisingChipcard),
                  e.getMessage());
    }
}

TEST_F(DbSignCardTest, TheMediumIdTakesCplcBytes3To18OrAShortCplcWhole)
{
    const CardSim::Bytes serial = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        size_t length;
        std::string idPart;
    };
    CardSim::Bytes cplc;
    // Each byte holds its own index, so the expected hex shows directly which positions were
    // taken.
    for (uint8_t i = 0; i < 45; ++i) {
        cplc.push_back(i);
    }
    // Byte 18 exists from length 19 on, which makes 18 and 19 the two sides of the boundary. With
    // 18 bytes the id starts with the whole CPLC, 00 to 11 hex; with 19 or 45 it starts with the
    // 16 bytes 03 to 12 hex. The eight serial bytes follow in each case.
    const Case cases[] = {
        {18, "000102030405060708090A0B0C0D0E0F1011"},
        {19, "030405060708090A0B0C0D0E0F101112"},
        {45, "030405060708090A0B0C0D0E0F101112"},
    };
    for (const Case& c : cases) {
        DbSignImage::Options options;
        options.cplc.assign(cplc.begin(), cplc.begin() + static_cast<ptrdiff_t>(c.length));
        options.serial = serial;
        makeOn(options);
        factory->getMedia()->start();
        EXPECT_EQ(c.idPart + "0102030405060708", factory->getMedia()->getMediaId().toHexString())
            << c.length;
        rig.remove();
    }
}

TEST_F(DbSignCardTest, ACommandAfterAClearedSelectionSelectsSafeSignOnceAgain)
{
    startOn();
    card().clearSelection();
    EXPECT_FALSE(card().isPinInitial());
    // The second query must find SafeSign still selected, so it adds its own command to the log
    // and no further SELECT.
    card().isPinInitial();
    EXPECT_THAT(log(), ElementsAre(kSelectSafeSign, "8034000303", "8034000303"));
}

TEST_F(DbSignCardTest, ExchangeFollows61And6COnceEach)
{
    startOn();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> sent;
        std::string data;
    };
    // In the 61 case GET RESPONSE asks for 7 bytes although the serial number has 8, so the byte
    // that came with the first answer must be joined to the rest. In the 6C case the command is
    // sent with Le 04 and repeated once with the length the card names, 08.
    const Case cases[] = {
        {"plain", [] {}, {"00CA010008"}, "123456789ABCDEF0"},
        {"61 xx",
         [&] { made.applet->answerMoreDataOnce(0xCA); },
         {"00CA010008", "00C0000007"},
         "123456789ABCDEF0"},
        {"6C xx",
         [&] { made.applet->answerWrongLeOnce(0xCA); },
         {"00CA010004", "00CA010008"},
         "123456789ABCDEF0"},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Cleared after arranging and before the exchange, so that the log holds this case's
        // commands alone.
        made.card->clearLog();
        const uint8_t le = std::string(c.name) == "6C xx" ? 0x04 : 0x08;
        const SecurityApi::ByteArray data =
            card().exchange("00CA 0100", "GET DATA applet serial number", le);
        EXPECT_EQ(c.data, data.toHexString()) << c.name;
        EXPECT_EQ(c.sent, log()) << c.name;
    }
    // Another refusal passes unchanged, with nothing sent after it.
    made.applet->refuse(0xCA, 0x6A88);
    made.card->clearLog();
    try {
        card().exchange("00CA 0100", "GET DATA applet serial number", 0x08);
        FAIL() << "accepted";
    } catch (const SecurityApi::CardCommandException& e) {
        EXPECT_EQ(0x6A88, e.getCardResponse().getStatusWord());
    }
    // A single logged command proves that 6A88 triggers neither a GET RESPONSE nor a repeat.
    EXPECT_EQ(1u, made.card->log().size());
}

TEST_F(DbSignCardTest, TheCommandUtilitiesReadTheirHexText)
{
    // Spaces may stand anywhere between the digits, and lower-case digits are accepted, as the 7f
    // below shows.
    EXPECT_EQ("00A4000C023F00",
              SecurityApi::CardUtil::hexToBytes("00A4 000C 02 3F00").toHexString());
    EXPECT_EQ("80CA9F7F", SecurityApi::CardUtil::hexToBytes("80CA 9F7f").toHexString());
    // The data length 02 is inserted after the four header bytes, and no Le is added.
    EXPECT_EQ("80380000020102",
              SecurityApi::CardUtil::buildApdu("8038 0000", SecurityApi::ByteArray::fromHex("0102"))
                  .toHexString());
    // The buffer starts with a byte of its own to show that the new item is appended and nothing
    // is overwritten: AA, then tag 20, length 02, value 0800.
    SecurityApi::ByteArray tlv = SecurityApi::ByteArray::fromHex("AA");
    SecurityApi::CardUtil::appendTlv(tlv, "20", SecurityApi::ByteArray::fromHex("0800"));
    EXPECT_EQ("AA20020800", tlv.toHexString());
}

TEST_F(DbSignCardTest, TheMediumAnswersItsPropertiesWithoutTheCard)
{
    // The medium is made but not started, so the empty log at the end covers everything since the
    // card was inserted.
    makeOn();
    SecurityApi::Media& media = *factory->getMedia();
    EXPECT_EQ(17, media.getMediaType());
    EXPECT_TRUE(media.isPinChangeSupported());
    EXPECT_EQ(4, media.getMinPinLength());
    EXPECT_EQ(15, media.getMaxPinLength());
    // The cases sit on both sides of each limit: 3 characters fail and 4 pass, 15 pass and 16
    // fail. The space in "ab c" counts as a character.
    EXPECT_FALSE(media.isPinValid(SecurityApi::ByteArray(std::string_view("abc"))));
    EXPECT_TRUE(media.isPinValid(SecurityApi::ByteArray(std::string_view("ab c"))));
    EXPECT_TRUE(media.isPinValid(SecurityApi::ByteArray(std::string_view("123456789012345"))));
    EXPECT_FALSE(media.isPinValid(SecurityApi::ByteArray(std::string_view("1234567890123456"))));
    try {
        media.getFileName();
        FAIL() << "answered";
    } catch (const SecurityApi::NotSupportedException& e) {
        EXPECT_THAT(e.getMessage(), HasSubstr("'getFileName'"));
    }
    EXPECT_TRUE(made.card->log().empty());
}

} // namespace
} // namespace ZsTest
