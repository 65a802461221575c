/*
 * Checks which bytes of card commands, card answers and reader control inputs may appear in a
 * trace. Commands that carry PINs or key material are cut to their four header bytes plus a count
 * of the hidden rest, and answers are judged by the command that asked for them. PIN structures
 * for a keypad keep their own header and the header of the embedded command, whether they are
 * passed directly or inside a tunnel command. The tables pair secret cases with harmless ones that
 * must stay readable in full.
 */
#include "CardCommon/CardApduTrace.h"
#include "CardCommon/CardBaseFunctions.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;
namespace Apdu = SecurityApi::CardBaseFunctions;

// The hidden count starts right after the four header bytes, so it includes the length byte:
// verify has 9 bytes, 4 shown and 5 hidden, though the PIN has 4 digits. The format 2 command
// hides 9, one length byte and an 8-byte block. A command shorter than a header shows nothing but
// its count.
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
    // Eight data bytes and the status 9000; the status stays visible even where the data is
    // hidden. A sensitive command hides the answer when it has an Le, as sensitiveRead does; the
    // sensitive verify command has none, so its answer is shown in full.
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
        {"sensitiveRead", ByteArray("\x00\xB2\x01\xCC\x18", 5, true), "(8 bytes hidden) 9000"},
        {"sensitiveWithoutLe", Apdu::verifyApdu(0x81, ByteArray("1234", 4)),
         "A1A2A3A4A5A6A7A89000"},
        {"readBinary", Apdu::readBinaryApdu(0, 8), "A1A2A3A4A5A6A7A89000"},
        {"authenticateLe", Apdu::internalAuthenticateLeApdu(ByteArray(8, 1)),
         "A1A2A3A4A5A6A7A89000"},
        // The HHD-UC answer holds the TAN, sent directly or tunnelled.
        {"hhducTan", ByteArray::fromHex("207600000000090000000001000001050000"),
         "(8 bytes hidden) 9000"},
        {"hhducTanTunnelled", ByteArray::fromHex("FF9106000000090000000001000001050000"),
         "(8 bytes hidden) 9000"},
        {"hhducFinalize", ByteArray::fromHex("207700000000060000000000000000"),
         "A1A2A3A4A5A6A7A89000"},
        {"secoderInfo", ByteArray::fromHex("20700000000001000000"), "A1A2A3A4A5A6A7A89000"},
        {"tunnelledSelect", ByteArray::fromHex("FF910100000001000000"), "A1A2A3A4A5A6A7A89000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardApduTrace::describeResponse(c.command, answer), c.shown) << c.name;
    }
}

// PIN structures for a keypad show their header and the header of the
// command they carry, by SCardControl and in the tunnel alike.
TEST(CardApduTrace, PinStructuresShowTheirHeadersOnly)
{
    using CardApduTrace::ControlInput;
    // 19 bytes: 15 of settings and a 4-byte little-endian length. 0D is 13, the size of the
    // embedded verify command: 5 bytes up to its length byte and an 8-byte PIN field.
    const std::string verifyHeader = "000F82000008040201070400000000"
                                     "0D000000";
    // 24 bytes, again ending in the length of the command: 0x15 is 21, which is 5 bytes and two
    // 8-byte PIN fields.
    const std::string modifyHeader = "000F820400000804040302030704010203000000"
                                     "15000000";
    const ByteArray verify = ByteArray::fromHex(verifyHeader + "002000810831323334FFFFFFFF");
    const ByteArray modify =
        ByteArray::fromHex(modifyHeader + "002400811031323334FFFFFFFF35363738FFFFFFFF");
    const struct {
        const char* name;
        ControlInput kind;
        ByteArray input;
        std::string shown;
    } cases[] = {
        {"verify", ControlInput::VerifyStructure, verify, verifyHeader + "00200081"},
        {"modify", ControlInput::ModifyStructure, modify, modifyHeader + "00240081"},
        {"headerOnly", ControlInput::VerifyStructure, ByteArray::fromHex("000F82"), "000F82"},
        {"terminalVerification", ControlInput::TerminalCommand,
         ByteArray::fromHex("2018010004AABBCCDD"), "20180100"},
        {"terminalStatus", ControlInput::TerminalCommand, ByteArray::fromHex("2013004600"),
         "2013004600"},
        {"plain", ControlInput::Other, ByteArray::fromHex("0102"), "0102"},
        {"sensitive", ControlInput::Other, ByteArray("\x01\x02", 2, true), ""},
    };
    // Input shorter than the structure header is shown as it is, since it holds no PIN field yet.
    // Sensitive input of no special kind gives an empty result instead of a header.
    for (const auto& c : cases) {
        EXPECT_EQ(CardApduTrace::visibleControlInput(c.kind, c.input).toHexString(), c.shown)
            << c.name;
    }

    // The last byte of the seven-byte tunnel prefix is the low byte of an extended length, so it
    // has to be set to the size of the structure before the command is described: 19 + 13 = 32, or
    // 0x20.
    ByteArray tunnelled = ByteArray::fromHex("FF910001000000");
    tunnelled.at(6) = static_cast<unsigned char>(verify.size());
    tunnelled.append(verify);
    tunnelled.setSensitive();
    // The sensitive mark does not shorten the result here: a recognised PIN structure is cut by
    // its own rule.
    EXPECT_EQ(CardApduTrace::visibleCommand(tunnelled).toHexString(),
              "FF910001000020" + verifyHeader + "00200081");
    ByteArray tunnelledChange = ByteArray::fromHex("FF910101000000");
    tunnelledChange.at(6) = static_cast<unsigned char>(modify.size());
    tunnelledChange.append(modify);
    // 7 bytes of tunnel prefix, 24 of structure header and 4 of the change command's header make
    // 35.
    EXPECT_EQ(CardApduTrace::visibleCommand(tunnelledChange).size(), 35u);
    // A tunnel command whose length byte does not fit is no PIN structure:
    // the rule for other commands holds.
    tunnelled.at(6) = 0x10;
    // The length byte now says 16 while 32 bytes follow, so what remains is the plain four-byte
    // header.
    EXPECT_EQ(CardApduTrace::visibleCommand(tunnelled).toHexString(), "FF910001");
}
