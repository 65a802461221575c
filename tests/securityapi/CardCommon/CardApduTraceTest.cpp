#include "CardCommon/CardApduTrace.h"
#include "CardCommon/CardBaseFunctions.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;
namespace Apdu = SecurityApi::CardBaseFunctions;

TEST(CardApduTrace, HidesPinsAndKeyMaterial)
{
    const ByteArray pin("1234", 4);
    const ByteArray challenge = ByteArray::fromHex("0102030405060708");
    const struct {
        const char* name;
        ByteArray command;
        std::string shown;
    } cases[] = {
        {"verify", ByteArray::fromHex("002000810431323334"), "00200081 (5 bytes hidden)"},
        {"verifyBuilt", Apdu::verifyApdu(0x81, pin), "00200081 (5 bytes hidden)"},
        {"verifyFormat2", Apdu::verifyFormat2Apdu(0x81, "1234"), "00200081 (9 bytes hidden)"},
        {"change", ByteArray::fromHex("0024000102AABB"), "00240001 (3 bytes hidden)"},
        {"resetRetryCounter", ByteArray::fromHex("002C000102AABB"), "002C0001 (3 bytes hidden)"},
        {"keypadVerify", ByteArray::fromHex("2018010002AABB"), "20180100 (3 bytes hidden)"},
        {"keypadModify", ByteArray::fromHex("2019010002AABB"), "20190100 (3 bytes hidden)"},
        {"desAuthenticate", Apdu::internalAuthenticateDesApdu(challenge, 2),
         "00880082 (10 bytes hidden)"},
        {"sensitive", ByteArray("\x00\xB0\x00\x00\x10", 5, true), "00B00000 (1 bytes hidden)"},
        {"short", ByteArray::fromHex("0020"), "(2 bytes hidden)"},
        {"select", Apdu::selectMfApdu(), "00A4000C023F00"},
        {"getChallenge", Apdu::getChallengeApdu(), "0084000008"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardApduTrace::describeCommand(c.command), c.shown) << c.name;
    }
}

TEST(CardApduTrace, AnswersCarryingKeysShowLengthAndStatusOnly)
{
    const CardResponse answer(ByteArray::fromHex("A1A2A3A4A5A6A7A89000"), 0);
    const struct {
        const char* name;
        ByteArray command;
        std::string shown;
    } cases[] = {
        {"getChallenge", Apdu::getChallengeApdu(), "(8 bytes hidden) 9000"},
        {"decipher", Apdu::psoDecipherApdu(ByteArray(16, 1)), "(8 bytes hidden) 9000"},
        {"decipherPadded", Apdu::psoDecipherPaddedApdu(ByteArray(16, 1)), "(8 bytes hidden) 9000"},
        {"desAuthenticate", Apdu::internalAuthenticateDesApdu(ByteArray(8, 1), 1),
         "(8 bytes hidden) 9000"},
        {"readBinary", Apdu::readBinaryApdu(0, 8), "A1A2A3A4A5A6A7A89000"},
        {"authenticateLe", Apdu::internalAuthenticateLeApdu(ByteArray(8, 1)),
         "A1A2A3A4A5A6A7A89000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardApduTrace::describeResponse(c.command, answer), c.shown) << c.name;
    }
}
