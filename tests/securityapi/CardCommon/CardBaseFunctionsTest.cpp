/*
 * Compares the commands built by CardBaseFunctions byte for byte with literal hexadecimal text,
 * and checks which arguments the builders refuse. The building tests hand tables of Built entries
 * to expectAll, which runs each builder and also checks that the sensitive mark is as expected and
 * survives a copy. The refusal tests compare the text of the thrown exception with the formatted
 * message. No card or reader takes part: the builders are called directly and their results
 * inspected.
 */
#include "CardCommon/CardBaseFunctions.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordInvalidException.h"
#include "Common/Messages/Messages.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace SecurityApi;
using namespace SecurityApi::CardBaseFunctions;

namespace {

// Hex with spaces between the parts of a command, for reading.
ByteArray hex(std::string text)
{
    // The spaces must go before fromHex sees the text; taking the parameter by value lets it be
    // changed here without touching the table's string.
    std::erase(text, ' ');
    return ByteArray::fromHex(text);
}

// One table row. The builder is kept as a callable so that it runs inside expectAll, next to the
// checks that print its name. Rows that leave out the last member expect a command without the
// sensitive mark.
struct Built {
    const char* name;
    std::function<ByteArray()> build;
    std::string expected;
    bool sensitive = false;
};

void expectAll(const std::vector<Built>& cases)
{
    for (const auto& c : cases) {
        const ByteArray command = c.build();
        // The expected text also passes through hex(), so spaces and letter case in a table row do
        // not matter to the comparison.
        EXPECT_EQ(command.toHexString(), hex(c.expected).toHexString()) << c.name;
        EXPECT_EQ(command.isSensitive(), c.sensitive) << c.name;
        // A copy that lost the mark would let a PIN command pass for a harmless one later, for
        // example in the trace.
        EXPECT_EQ(ByteArray(command).isSensitive(), c.sensitive) << c.name << " copy";
    }
}

} // namespace

// With a short file id, P1 of the binary commands is 0x80 plus the id and P2 the offset: id 0x05
// gives 85, id 0x1F gives 9F. The record commands put the record number in P1 and the id, shifted
// left by three, plus 4 in P2: id 3 gives 0x18 + 4 = 1C. The variants for the current file have a
// bare 04 there.
TEST(CardBaseFunctions, BuildsFileCommands)
{
    const ByteArray aid16 = hex("D27600006601D27600006601D2760000");
    expectAll({
        {"selectMf", [] { return selectMfApdu(); }, "00A4000C023F00"},
        {"selectFileId", [] { return selectFileIdApdu(0xA601); }, "00A4000C02A601"},
        {"selectEf", [] { return selectEfApdu(hex("2F02")); }, "00A4020C022F02"},
        {"selectApplication16", [&] { return selectApplicationApdu(aid16); },
         "00A4040C10D27600006601D27600006601D2760000"},
        {"readBinary", [] { return readBinaryApdu(0x017D, 0x32); }, "00B0017D32"},
        {"readBinarySfi", [] { return readBinarySfiApdu(0x05, 0x10, 0x00); }, "00B0851000"},
        {"updateBinary", [] { return updateBinaryApdu(0x0102, hex("AABB")); }, "00D6010202AABB"},
        {"updateBinarySfi", [] { return updateBinarySfiApdu(0x1F, 0x7D, hex("01")); },
         "00D69F7D0101"},
        {"readRecord", [] { return readRecordApdu(3, 1, 0x00); }, "00B2011C00"},
        {"readRecordNumber", [] { return readRecordNumberApdu(2, 0x10); }, "00B2020410"},
        {"updateRecord", [] { return updateRecordApdu(3, 1, hex("CC")); }, "00DC011C01CC"},
        {"updateRecordSfi", [] { return updateRecordSfiApdu(3, 1, hex("CC")); }, "00DC011C01CC"},
        {"updateRecordCurrent", [] { return updateRecordCurrentApdu(4, hex("CC")); },
         "00DC040401CC"},
        {"readCardData", [] { return readCardDataApdu(); }, "80F6000100"},
        {"bankingFileCommand", [] { return bankingFileCommandApdu(0x42); }, "80F09C00014200"},
    });
    // 5 bytes up to Lc and the 16 bytes of the name; no Le follows.
    EXPECT_EQ(selectApplicationApdu(aid16).size(), 21u);
}

// Empty PIN data gives a template of four header bytes without Lc, still marked sensitive. Format
// 2 differs: an empty PIN gives a full block, 20 followed by seven FF. The block starts with 0x20
// plus the number of digits, then has one digit per half byte and F as filler, so "12345" becomes
// 25 12 34 5F FF FF FF. Where two values are sent, the old PIN or the reset code comes before the
// new PIN, and two blocks give an Lc of 0x10.
TEST(CardBaseFunctions, BuildsSensitivePinCommands)
{
    expectAll({
        {"verify", [] { return verifyApdu(0x81, hex("31323334")); }, "002000810431323334", true},
        {"verifyTemplate", [] { return verifyApdu(0x81, ByteArray()); }, "00200081", true},
        {"verifyFormat2", [] { return verifyFormat2Apdu(0x81, "12345"); },
         "00200081082512345FFFFFFFFF", true},
        {"change", [] { return changeReferenceDataApdu(0x01, hex("3132"), hex("333435")); },
         "00240001053132333435", true},
        {"changeTemplate", [] { return changeReferenceDataApdu(0x01, {}, {}); }, "00240001", true},
        {"changeFormat2", [] { return changeReferenceDataFormat2Apdu(0x01, "1234", "987654"); },
         "00240001102412 34FFFFFFFFFF26987654FFFFFFFF", true},
        {"reset", [] { return resetRetryCounterApdu(0x02, hex("AA"), hex("BB")); },
         "002C000202AABB", true},
        {"resetTemplate", [] { return resetRetryCounterApdu(0x02, {}, {}); }, "002C0002", true},
        {"resetFormat2", [] { return resetRetryCounterFormat2Apdu(0x02, "", "1"); },
         "002C000210 20FFFFFFFFFFFFFF 211FFFFFFFFFFFFF", true},
        {"block14", [] { return format2PinBlock("12345678901234"); }, "2E12345678901234", true},
        {"blockEmpty", [] { return format2PinBlock(""); }, "20FFFFFFFFFFFFFF", true},
        {"blockOdd", [] { return format2PinBlock("123"); }, "23123FFFFFFFFFFF", true},
    });
}

// 14 digits fill the seven bytes after the length byte of a block, so 15 is the first count
// refused. Anything but a digit is refused too, including a space.
TEST(CardBaseFunctions, RefusesUnfitPins)
{
    struct Case {
        std::string pin;
        MessageId message;
    } cases[] = {
        {"123456789012345", MessageId::PinTooLong},
        {"12a4", MessageId::CardDoesNotSupportAsciiCodedPasswords},
        {"12 4", MessageId::CardDoesNotSupportAsciiCodedPasswords},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            ZsTest::messageOf<PasswordInvalidException>([&] { verifyFormat2Apdu(0x81, c.pin); }),
            formatMessage(c.message))
            << c.pin;
        // The first PIN is valid here, so the refusal must come from the check of the second one.
        EXPECT_EQ(ZsTest::messageOf<PasswordInvalidException>(
                      [&] { changeReferenceDataFormat2Apdu(0x81, "1234", c.pin); }),
                  formatMessage(c.message))
            << c.pin;
    }
}

// The security environment commands wrap their values in tag, length and value: key 0x03 becomes
// 83 01 03. The decipher commands put an indicator byte before the data, 00 or 81 for the padded
// form, and Lc counts it. 128 bytes give Lc 129, or 81, followed by the indicator 81. 256 bytes
// give 257, which needs the extended form 00 01 01 and a two-byte Le. For the key pair, 128 bytes
// appear as 0400, which is 1024 bits, and as Le 80.
TEST(CardBaseFunctions, BuildsSecurityCommands)
{
    const ByteArray data128(128, 0xC1);
    const ByteArray data256(256, 0xC2);
    expectAll({
        {"mseEncipherKey", [] { return mseSetEncipherKeyApdu(0x03); }, "002241B803830103"},
        {"mseVerifyKey", [] { return mseSetVerifyKeyApdu(0x04); }, "002241B603830104"},
        {"mseSignKeyPair", [] { return mseSetSignKeyPairApdu(0x01, 0x02); },
         "002241B606840101830102"},
        {"mseDecipherKeyPair", [] { return mseSetDecipherKeyPairApdu(0x01, 0x02); },
         "002241B806840101830102"},
        {"mseDigitalSignature",
         [] { return mseSetDigitalSignatureApdu(0x82, 0x00, 0x00, hex("1234")); },
         "002241B60984038200008902 1234"},
        {"mseAuthentication", [] { return mseSetAuthenticationApdu(0x83, 0x01, 0x02, hex("AB")); },
         "002241A408840383010289 01AB"},
        {"mseDecipher", [] { return mseSetDecipherApdu(0x05, 0x06, hex("AB")); },
         "002241B80884038005068901AB"},
        {"mseHash", [] { return mseSetHashApdu(hex("1020")); }, "002241AA0489021020"},
        {"psoHash", [] { return psoHashApdu(hex("0102")); }, "002A908102 0102"},
        {"psoHashValue", [] { return psoHashValueApdu(hex("0102")); }, "002A90A00490020102"},
        {"psoHashInitChained", [] { return psoHashInitChainedApdu(); }, "102A90A0029000"},
        {"psoComputeDigitalSignature", [] { return psoComputeDigitalSignatureApdu(); },
         "002A9E9A00"},
        {"psoVerifyDigitalSignature", [] { return psoVerifyDigitalSignatureApdu(hex("0A")); },
         "002A00A8010A"},
        {"psoEncipher", [] { return psoEncipherApdu(hex("00112233445566778899AABBCCDDEEFF")); },
         "002A8680 10 00112233445566778899AABBCCDDEEFF 00"},
        {"psoDecipher", [] { return psoDecipherApdu(hex("AABB")); }, "002A8086 03 00AABB 00"},
        {"psoDecipherPadded128", [&] { return psoDecipherPaddedApdu(data128); },
         "002A808681 81" + data128.toHexString() + "00"},
        {"psoDecipherPadded256", [&] { return psoDecipherPaddedApdu(data256); },
         "002A8086 000101 81" + data256.toHexString() + "0000"},
        {"generateKeyPair", [] { return generateKeyPairApdu(0x07, 128); }, "0046000702040080"},
    });
}

TEST(CardBaseFunctions, BuildsAuthenticationAndTerminalCommands)
{
    // These 20 bytes are the fixed part of the visual acknowledgement data; the number argument
    // adds that many zero bytes, so 2 gives Lc 22, or 16 in hexadecimal. visualAckApdu writes its
    // text over the start: 4142 replaces the first two bytes, which is why the expected text skips
    // four hexadecimal characters. The last 00 in both rows is Le.
    const std::string secoder = ByteArray(std::string_view("SECODERSECODERSECODE")).toHexString();
    expectAll({
        {"getChallenge", [] { return getChallengeApdu(); }, "0084000008"},
        {"internalAuthenticateDes",
         [] { return internalAuthenticateDesApdu(hex("0102030405060708"), 0x02); },
         "00880082080102030405060708 08"},
        {"internalAuthenticate", [] { return internalAuthenticateApdu(hex("AB")); },
         "0088008201AB00"},
        {"internalAuthenticateLe", [] { return internalAuthenticateLeApdu(hex("AB")); },
         "0088000001AB00"},
        {"visualAckTemplate", [] { return visualAckTemplateApdu(2); },
         "0088000016" + secoder + "000000"},
        {"visualAck", [] { return visualAckApdu(1, hex("4142")); },
         "0088000015 4142" + secoder.substr(4) + "0000"},
        {"getProcessingOptions", [] { return getProcessingOptionsApdu(); }, "80A8000002830000"},
        {"generateAc", [] { return generateAcApdu(hex("0102")); }, "80AE000002010200"},
        {"generateAcExtended", [] { return generateAcExtendedApdu(hex("0102")); },
         "80AE0000 000002 0102 0000"},
        {"resetCt", [] { return resetCtApdu(); }, "2011000000"},
        {"resetCtAlternative", [] { return resetCtAlternativeApdu(); }, "20100000"},
        {"resetIcc1", [] { return resetIcc1Apdu(); }, "2011010100"},
        {"resetIcc1Alternative", [] { return resetIcc1AlternativeApdu(); }, "20100101"},
        {"requestIcc1", [] { return requestIcc1Apdu(); }, "2012010000"},
        {"statusFunctionalUnits", [] { return getStatusFunctionalUnitsApdu(); }, "2013008100"},
        {"statusManufacturer", [] { return getStatusManufacturerApdu(); }, "2013004600"},
        {"statusIcc1", [] { return getStatusIcc1Apdu(); }, "2013018000"},
    });
}

// The limit holds for the whole data field, including what the builder adds. The decipher
// indicator makes 255 bytes into 256, the hash tag and length make 254 into 256, and the 20 fixed
// bytes make 236 into 256. visualAckPastEnd fails for another reason: 22 bytes of text do not fit
// into a field of 20.
TEST(CardBaseFunctions, RefusesUnfitArguments)
{
    const ByteArray tooLong(256, 0x11);
    struct Case {
        const char* name;
        std::function<void()> build;
        std::string message;
    } cases[] = {
        {"aid17", [] { selectApplicationApdu(ByteArray(17, 0xD2)); },
         formatMessage(MessageId::DfNameTooLongLength, "17")},
        {"ef1", [] { selectEfApdu(hex("2F")); },
         formatMessage(MessageId::InvalidLengthFileSelected)},
        {"ef3", [] { selectEfApdu(hex("2F0203")); },
         formatMessage(MessageId::InvalidLengthFileSelected)},
        {"encipher15", [] { psoEncipherApdu(ByteArray(15, 0)); },
         formatMessage(MessageId::LengthDataEncryptedNot16)},
        {"visualAckPastEnd", [] { visualAckApdu(0, ByteArray(22, 0x41)); },
         formatMessage(MessageId::DataDoesNotFitIntoActualByteArray)},
        // A short form cannot say more than 255 data bytes; no wrapped Lc.
        {"updateBinary256", [&] { updateBinaryApdu(0, tooLong); },
         formatMessage(MessageId::DataDoesNotFitIntoActualByteArray)},
        {"decipher255", [] { psoDecipherApdu(ByteArray(255, 0x11)); },
         formatMessage(MessageId::DataDoesNotFitIntoActualByteArray)},
        {"verify256", [&] { verifyApdu(0x81, tooLong); },
         formatMessage(MessageId::DataDoesNotFitIntoActualByteArray)},
        {"visualAck236", [] { visualAckTemplateApdu(236); },
         formatMessage(MessageId::DataDoesNotFitIntoActualByteArray)},
        {"mseHash254", [] { mseSetHashApdu(ByteArray(254, 0x11)); },
         formatMessage(MessageId::DataDoesNotFitIntoActualByteArray)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZsTest::messageOf<ParameterException>(c.build), c.message) << c.name;
    }
    // The largest input that still fits: 254 bytes and the indicator give Lc 255.
    EXPECT_EQ(psoDecipherApdu(ByteArray(254, 0x11)).at(4), 0xFF);
}
