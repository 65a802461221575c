/*
 * Drives CtApiCardReader against a simulated CT-API driver and checks the bytes it sends, how it
 * reads the answers and which exceptions it raises. A typical test builds a CtApiCardRig, scripts
 * what the terminal is to answer to a command beginning with given bytes, calls the reader, and
 * then looks at the logged commands or the exception text. The parameterised suite runs the shared
 * card media scenarios for each pair of medium and scenario. Tests near the end construct readers
 * directly from a library name, because they look at loading, unloading and sharing the driver
 * between readers.
 */
#include "CardCommon/CtApiCardReader.h"
#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/DllLoaderException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NewPinNotWellDefinedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/PowerLowException.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Messages/Messages.h"

#include "support/CardMediaScenarios.h"
#include "support/CtApiCardRig.h"
#include "support/ExceptionMessage.h"
#include "support/TestCardMedia.h"
#include "support/TraceSecrets.h"

#include <gtest/gtest.h>

#include <tuple>

#include <dlfcn.h>

using namespace SecurityApi;
using ZsTest::CtApiCardRig;
using ZsTest::CtApiSimulator;
using Bytes = CtApiSim::Bytes;

namespace {

constexpr uint16_t kTerminal = CtApiCardRig::kTerminal;

// Copies the reader's ByteArray into the simulator's byte type, so that both sides of a comparison
// have one type.
Bytes bytesOf(const ByteArray& bytes)
{
    return Bytes(bytes.get(), bytes.get() + bytes.size());
}

Bytes hex(std::string_view text)
{
    return bytesOf(ByteArray::fromHex(text));
}

// Takes the first part by value: the copy is extended and returned, and the caller's vector stays
// as it was.
Bytes joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The medium travels as a pointer and is dereferenced in the test body, so the objects behind
// scenarioMedia() must still exist when the tests run, not just while the suite is registered.
class CtApiReaderScenario
    : public ::testing::TestWithParam<
          std::tuple<const ZsTest::ScenarioMedium*, ZsTest::CardMediaScenario>> {};

} // namespace

TEST_P(CtApiReaderScenario, Runs)
{
    const auto& [medium, scenario] = GetParam();
    // A new rig for each parameter pair keeps cards, scripted answers and logged commands of one
    // scenario out of the next.
    CtApiCardRig rig;
    ZsTest::runCardMediaScenario(scenario, rig, *medium);
}

INSTANTIATE_TEST_SUITE_P(CardMedia, CtApiReaderScenario,
                         ::testing::Combine(::testing::ValuesIn(ZsTest::scenarioMedia()),
                                            ::testing::ValuesIn(ZsTest::cardMediaScenarios())),
                         [](const auto& param) {
                             // The name becomes part of the gtest test name, so medium and
                             // scenario names may hold only letters, digits and underscores, and
                             // each combination must be unique.
                             return std::string(std::get<0>(param.param)->name) + "_" +
                                    std::get<1>(param.param).name;
                         });

TEST(CtApiCardReader, InitFallsBackToTheAlternativeResetAndReportsItsStatus)
{
    CtApiCardRig rig;
    // Refusing the first reset, 20 11 00 00 00, makes ctInit send the alternative 20 10 00 00,
    // which has no trailing length byte. That one is not scripted here and succeeds, so the reader
    // ends up initialised.
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("20110000"), hex("6F00"));
    rig.ctApiReader().ctInit();
    EXPECT_TRUE(rig.ctApiReader().isInitialised());
    const std::vector<Bytes> sent = rig.simulator().terminalCommands(kTerminal);
    // Asserted rather than expected, because the next two lines index into the vector.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], hex("2011000000"));
    EXPECT_EQ(sent[1], hex("20100000"));

    // Closing the terminal lets the following ctInit run the whole sequence again from the start.
    rig.ctApiReader().ctExit();
    EXPECT_FALSE(rig.simulator().isOpen(kTerminal));
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("20110000"), hex("6F00"));
    // Both resets now fail with different status words, which shows whose status is reported: the
    // message must carry 6A00 from the alternative reset, not 6F00 from the first one.
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("20100000"), hex("6A00"));
    EXPECT_EQ(ZsTest::messageOf<CardReaderCommunicationException>(
                  [&] { rig.ctApiReader().ctInit(); },
                  [](const CardReaderCommunicationException& e) { EXPECT_EQ(e.getCode(), 0); }),
              formatMessageWithStatusText(MessageId::InitialisationTerminalFailed, 0x6A00));
    EXPECT_FALSE(rig.ctApiReader().isInitialised());
}

TEST(CtApiCardReader, DriverCodesBecomeCommunicationExceptions)
{
    CtApiCardRig rig;
    // The failure ends up as a message within a message: the inner text names the data call and
    // its code -8, the outer one says that sending to the card reader failed.
    rig.simulator().scriptInitCode(-8);
    // CT_init fails: the alternative reset goes to a terminal that is not
    // open, which the driver refuses too.
    EXPECT_EQ(
        ZsTest::messageOf<CardReaderCommunicationException>([&] { rig.ctApiReader().ctInit(); }),
        formatMessage(MessageId::SendingCommandCardReaderFailed,
                      formatMessage(MessageId::CtApiCtDataFailedReturnCode, -8)));
    // The terminal has to be open before the next step, otherwise the card command would fail for
    // want of a terminal and not through the scripted -10.
    rig.ctApiReader().initializeOnce();
    rig.simulator().scriptDataCode(-10);
    // The same nesting as above, but with the inner text for commands to the card. The driver's
    // -10 appears in the text alone; getCode() stays 0.
    EXPECT_EQ(
        ZsTest::messageOf<CardReaderCommunicationException>(
            [&] { rig.ctApiReader().sendCardCommand(CardBaseFunctions::selectMfApdu(), "t"); },
            [](const CardReaderCommunicationException& e) { EXPECT_EQ(e.getCode(), 0); }),
        formatMessage(MessageId::SendingCommandCardReaderFailed,
                      formatMessage(MessageId::CtApiCtData2CardFailedReturnCode, -10)));
}

TEST(CtApiCardReader, PowerLowEndsAnyExchange)
{
    CtApiCardRig rig;
    rig.ctApiReader().initializeOnce();
    // F080 is put on the status query on purpose: for an ordinary failure such as 6A00,
    // isCardPresent goes on to REQUEST ICC, whereas this status has to end the call with an
    // exception at once.
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("2013"), hex("F080"));
    EXPECT_EQ(ZsTest::exactMessageOf<PowerLowException>([&] { rig.ctApiReader().isCardPresent(); }),
              formatMessage(MessageId::CardReaderPowerSupplyTooLow));
}

TEST(CtApiCardReader, TerminalAnswerWithoutStatusWordIsRefused)
{
    CtApiCardRig rig;
    rig.ctApiReader().initializeOnce();
    // A single byte cannot hold the two-byte status word, so sendTerminalCommand has nothing to
    // evaluate and throws, although 90 looks like the first half of a success.
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("2013"), hex("90"));
    EXPECT_EQ(ZsTest::exactMessageOf<ParameterException>([&] {
                  rig.ctApiReader().sendTerminalCommand(CardBaseFunctions::getStatusIcc1Apdu(),
                                                        "t");
              }),
              formatMessage(MessageId::ReturnCodeResponseMessageMissing));
    // The raw command hands the answer on as it came.
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("2013"), hex("90"));
    // The raw variant does not split off a status word, so the same one-byte answer comes back
    // without an exception.
    EXPECT_EQ(rig.ctApiReader()
                  .sendRawTerminalCommand(1, CardBaseFunctions::getStatusIcc1Apdu(), "t")
                  .getBytes(),
              ByteArray::fromHex("90"));
}

TEST(CtApiCardReader, CardStatusTellsPresenceOrFallsBackToRequestIcc)
{
    // A usable status is the object 80 01 xx followed by 9000: 8001019000 means present and
    // 8001009000 absent. Any other answer in the table leads to REQUEST ICC, where 9000, 9001 and
    // 6201 count as present, 6200 as absent, and 62B0 and 6400 raise an exception. In 80019000 the
    // value byte is missing, so 90 must not be taken for it.
    const struct {
        const char* status;  // answer to GET STATUS 80, or "" for the simulator's own
        const char* request; // answer to REQUEST ICC, or ""
        int expected;        // 1 present, 0 absent, -1 exception
        int32_t errorCode;
        int16_t manufacturer; // -1: the simulator's default
    } cases[] = {
        {"8001019000", "", 1, 0, -1},     {"8001009000", "", 0, 0, -1},
        {"80019000", "9000", 1, 0, -1},   // too short: REQUEST ICC
        {"8101019000", "6201", 1, 0, -1}, // not the card-status object
        {"6A00", "9001", 1, 0, -1},       {"6A00", "6200", 0, 0, -1},
        {"6A00", "62B0", -1, 2, 3}, // Towitoko's "no card"
        {"6A00", "62B0", -1, 0, -1},      {"6A00", "6400", -1, 0, -1},
    };
    for (const auto& k : cases) {
        // The manufacturer object has to be set before the rig is built, since the options go into
        // its constructor.
        CtApiSim::TerminalOptions options;
        if (k.manufacturer == 3) {
            // With this manufacturer, status 62B0 gives error code 2; the row after it has the
            // same answers with the default manufacturer and gives 0.
            options.manufacturer = hex("460F444554574B3030");
        }
        CtApiCardRig local(options);
        local.simulator().scriptTerminalAnswer(kTerminal, hex("20130180"), hex(k.status));
        // Rows with an empty request are decided by the status answer, so nothing is scripted for
        // REQUEST ICC there.
        if (*k.request != '\0') {
            local.simulator().scriptTerminalAnswer(kTerminal, hex("2012"), hex(k.request));
        }
        try {
            // This line also catches a missing exception: the left side is 1 or 0, so a row that
            // expects -1 fails when the call returns normally.
            EXPECT_EQ(local.ctApiReader().isCardPresent() ? 1 : 0, k.expected) << k.status;
        } catch (const CardReaderCommunicationException& e) {
            EXPECT_EQ(k.expected, -1) << k.status << k.request;
            EXPECT_EQ(e.getCode(), k.errorCode) << k.status << k.request;
            // The status word is rebuilt from the two bytes of the REQUEST ICC answer, high byte
            // first: 62B0 gives 0x62 * 256 + 0xB0 = 0x62B0. The message thus reports the second
            // command's status, not the 6A00 of the first.
            EXPECT_EQ(e.getMessage(),
                      formatMessageWithStatusText(MessageId::CardReaderCommunicationError,
                                                  ByteArray::fromHex(k.request).at(0) * 256 +
                                                      ByteArray::fromHex(k.request).at(1)));
        }
    }
}

TEST(CtApiCardReader, KeypadCommandsCarryTemplateAndPositionsByTheTerminalRules)
{
    // The expected bytes follow one pattern: 20 18 or 20 19, 01 00, the total length, tag 52 with
    // its own length, a format byte, one or two position bytes, and then the template unchanged.
    CtApiCardRig rig;
    CtApiCardReader& reader = rig.ctApiReader();
    // Four header bytes, the length 08 and an eight-byte PIN block make 13 bytes. The assertion
    // below guards that size, because the expected length bytes are computed from it.
    const ByteArray verifyTemplate = ByteArray::fromHex("0020008108"
                                                        "2F"
                                                        "FFFFFFFFFFFFFF");
    ASSERT_EQ(verifyTemplate.size(), 13u);
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("2018"), hex("9000"));
    EXPECT_EQ(reader.verifyPinClass2AndUp(verifyTemplate, 4, 8, 1, 3, "", 0).getStatusWord(),
              0x9000);
    // Tag 52 holds the format byte, the position byte and 13 template bytes, which is 15 or 0F;
    // with tag and length that makes 17 or 11 in total. Format 3 is sent as 02 and position 1 as
    // 07, six more than the argument.
    EXPECT_EQ(rig.simulator().terminalCommands(kTerminal).back(),
              joined(hex("2018010011520F0207"), bytesOf(verifyTemplate)));

    rig.simulator().scriptTerminalAnswer(kTerminal, hex("2018"), hex("9000"));
    // The display text follows as a separate object, 50 04 and four characters. These six bytes
    // raise the total from 11 to 17 (hex), while the length of tag 52 stays 0F. Format 2 goes out
    // as 01 and position 0 as 06.
    reader.verifyPinClass2AndUp(verifyTemplate, 4, 8, 0, 2, "PIN?", 0);
    EXPECT_EQ(
        rig.simulator().terminalCommands(kTerminal).back(),
        joined(joined(hex("2018010017520F0106"), bytesOf(verifyTemplate)), hex("500450494E3F")));

    const ByteArray changeTemplate = ByteArray::fromHex("00240081");
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("2019"), hex("9000"));
    // A change carries two positions, each shifted by six: 0 becomes 06 and 8 becomes 0E. Tag 52
    // then holds 3 + 4 = 7 bytes, and the total is 9.
    reader.modifyPinClass2AndUp(changeTemplate, 4, 8, 0, 8, 3, "", 0, 0, 0);
    EXPECT_EQ(rig.simulator().terminalCommands(kTerminal).back(),
              hex("2019010009520702060E00240081"));
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("2019"), hex("9000"));
    // The position 0xFF is not shifted but sent as 00, while the second position 1 becomes 07 as
    // usual. Format 1 is sent as 00.
    reader.modifyPinClass2AndUp(changeTemplate, 4, 8, 0xFF, 1, 1, "", 0, 0, 0);
    EXPECT_EQ(rig.simulator().terminalCommands(kTerminal).back(),
              hex("2019010009520700000700240081"));
}

TEST(CtApiCardReader, KobilReadersTakeBlockPositionsOneFurther)
{
    CtApiSim::TerminalOptions options;
    // This object makes the reader recognise the manufacturer, which in turn changes the position
    // bytes expected below.
    options.manufacturer = hex("460F44454B4F424354");
    CtApiCardRig rig(options);
    CtApiCardReader& reader = rig.ctApiReader();
    EXPECT_EQ(reader.getCardReaderManufacturer(), AbstractCardReader::kManufacturerKobil);
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("2018"), hex("9000"));
    // Position 1 becomes 08 here, seven more than the argument, where the default terminal gets
    // 07. The format byte 02 and the length rules are the same.
    reader.verifyPinClass2AndUp(ByteArray::fromHex("00200081"), 4, 8, 1, 3, "", 0);
    EXPECT_EQ(rig.simulator().terminalCommands(kTerminal).back(),
              hex("20180100085206020800200081"));
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("2019"), hex("9000"));
    // Both positions of a change move along: 0 becomes 07 and 8 becomes 0F, against 06 and 0E on
    // the default terminal.
    reader.modifyPinClass2AndUp(ByteArray::fromHex("00240081"), 4, 8, 0, 8, 3, "", 0, 0, 0);
    EXPECT_EQ(rig.simulator().terminalCommands(kTerminal).back(),
              hex("2019010009520702070F00240081"));
}

TEST(CtApiCardReader, ManufacturerObjectsGiveTheirCodes)
{
    // The first two rows differ in the three bytes before 4354 and still give the same code, so
    // those bytes do not decide. The row without the leading 460F shows that the bare value is
    // recognised too. The six-byte object is one byte shorter than the shortest recognised ones
    // and falls back to unknown.
    const struct {
        const char* object;
        int16_t code;
    } cases[] = {
        {"460F44457878784354", AbstractCardReader::kManufacturerKobil},
        {"460F44454B4F4243545858", AbstractCardReader::kManufacturerKobil},
        {"460F4445534354", AbstractCardReader::kManufacturerReinerSct},
        {"460F444554574B", AbstractCardReader::kManufacturerTowitoko},
        {"460F444553434D", AbstractCardReader::kManufacturerTowitoko},
        {"444554574B3030", AbstractCardReader::kManufacturerTowitoko},
        {"460F44455343", AbstractCardReader::kManufacturerUnknown}, // too short
        {"", AbstractCardReader::kManufacturerUnknown},
    };
    for (const auto& k : cases) {
        CtApiSim::TerminalOptions options;
        options.manufacturer = hex(k.object);
        CtApiCardRig rig(options);
        EXPECT_EQ(rig.ctApiReader().getCardReaderManufacturer(), k.code) << k.object;
    }
    // A terminal that refuses the query with 6A00 yields the unknown manufacturer and no
    // exception.
    CtApiCardRig refused;
    refused.simulator().scriptTerminalAnswer(kTerminal, hex("20130046"), hex("6A00"));
    EXPECT_EQ(refused.ctApiReader().getCardReaderManufacturer(),
              AbstractCardReader::kManufacturerUnknown);
}

TEST(CtApiCardReader, KeypadAnswersBecomeExceptions)
{
    // The meaning of a status can depend on the command: 6402 stands for an ill-defined new PIN in
    // a change, but for a missing card in a verification. The change flag selects which of the two
    // calls is made.
    const struct {
        uint16_t status;
        bool change;
        const char* name;
        MessageId message;
    } cases[] = {
        {0x6400, false, "TimeoutException", MessageId::CardReaderTimeout},
        {0x6401, false, "PasswordAbortException", MessageId::UserCancelledTransaction},
        {0x6401, true, "PasswordAbortException", MessageId::UserCancelledTransaction},
        {0x6402, true, "NewPinNotWellDefinedException", MessageId::NewPinNotUnique},
        {0x6402, false, "InitMediaException", MessageId::NoChipcardInserted},
        {0x6700, false, "PasswordLengthException", MessageId::InvalidPinLength},
        {0x6983, true, "AuthenticationBlockedException", MessageId::RetryCounter0},
        {0x64A1, false, "InitMediaException", MessageId::NoChipcardInserted},
    };
    CtApiCardRig rig;
    // The card is put in and reset beforehand, so that the outcome of a row comes from the
    // scripted keypad status and not from an empty terminal.
    rig.insert(ZsTest::TestCard::make("CARD-A"));
    rig.ctApiReader().resetCard();
    for (const auto& k : cases) {
        rig.simulator().scriptKeypad(kTerminal, {"", "", k.status});
        try {
            if (k.change) {
                rig.ctApiReader().modifyPinClass2AndUp(ByteArray::fromHex("00240081"), 4, 8, 0, 8,
                                                       3, "", 0, 0, 0);
            } else {
                rig.ctApiReader().verifyPinClass2AndUp(ByteArray::fromHex("00200081"), 4, 8, 0, 2,
                                                       "", 0);
            }
            // Reached when the call returned normally, which is a failure in each row.
            ADD_FAILURE() << std::hex << k.status;
        } catch (const BaseException& e) {
            // The rows expect different exception types, so the common base is caught and the type
            // is compared by its name.
            EXPECT_EQ(e.getName(), k.name) << std::hex << k.status;
            EXPECT_EQ(e.getMessage(), formatMessage(k.message)) << std::hex << k.status;
        }
    }
    // Wrong PINs are the caller's to count.
    rig.simulator().scriptKeypad(kTerminal, {"0000", "", 0});
    // With the scripted status 0 the entered digits 0000 reach the card, and its own answer comes
    // back. 63C2 tells that two tries are left; it is returned as a response, not thrown.
    EXPECT_EQ(rig.ctApiReader()
                  .verifyPinClass2AndUp(ByteArray::fromHex("00200081"), 4, 8, 0, 2, "", 0)
                  .getStatusWord(),
              0x63C2);
}

TEST(CtApiCardReader, KeypadParametersAreCheckedBeforeAnythingIsSent)
{
    // The empty templates below show that missing keypad support is reported before the template's
    // content matters.
    CtApiCardRig noKeypad(CtApiSim::TerminalOptions{false, false, {}});
    EXPECT_EQ(ZsTest::exactMessageOf<NotSupportedException>([&] {
                  noKeypad.ctApiReader().verifyPinClass2AndUp(ByteArray(), 4, 8, 0, 2, "", 0);
              }),
              formatMessage(MessageId::CardReaderDoesNotSupportPinVerification));
    EXPECT_EQ(ZsTest::exactMessageOf<NotSupportedException>([&] {
                  noKeypad.ctApiReader().modifyPinClass2AndUp(ByteArray(), 4, 8, 0, 8, 2, "", 0, 0,
                                                              0);
              }),
              formatMessage(MessageId::CardReaderDoesNotSupportPinModification));

    CtApiCardRig rig;
    CtApiCardReader& reader = rig.ctApiReader();
    const ByteArray header = ByteArray::fromHex("00200081");
    // For a verification the fixed part is 8 bytes (52, its length, format, position and four
    // header bytes), the text object adds 2, and 246 characters bring the sum to 256. A change has
    // one more position byte and reaches 257. Neither fits into the one-byte total length.
    const std::string tooLong(246, 'x'); // Lc would be 256 and more
    const struct {
        // The calls capture reader and header by reference and are run in the loop below, so those
        // locals have to stay alive until then.
        std::function<void()> call;
        const char* name;
        MessageId message;
    } cases[] = {
        {[&] { reader.verifyPinClass2AndUp(header, 16, 8, 0, 2, "", 0); }, "ParameterException",
         MessageId::InvalidMinimumPinLength},
        {[&] { reader.verifyPinClass2AndUp(header, 4, 16, 0, 2, "", 0); }, "ParameterException",
         MessageId::InvalidMaximumPinLength},
        {[&] { reader.verifyPinClass2AndUp(header, 4, 8, 16, 2, "", 0); }, "ParameterException",
         MessageId::InvalidPinPosition},
        {[&] { reader.verifyPinClass2AndUp(header, 4, 8, 0, 0, "", 0); }, "NotSupportedException",
         MessageId::BinaryModeNotSupportedCtApi},
        {[&] { reader.modifyPinClass2AndUp(header, 4, 16, 0, 8, 2, "", 0, 0, 0); },
         "ParameterException", MessageId::InvalidMaximumPinLength},
        {[&] { reader.modifyPinClass2AndUp(header, 4, 8, 0, 8, 0, "", 0, 0, 0); },
         "NotSupportedException", MessageId::BinaryModeNotSupportedCtApi},
        {[&] { reader.verifyPinClass2AndUp(header, 4, 8, 0, 2, tooLong, 0); }, "ParameterException",
         MessageId::InvalidValuePinPositionInvalidCommandUsing},
        {[&] { reader.modifyPinClass2AndUp(header, 4, 8, 0, 8, 2, tooLong, 0, 0, 0); },
         "ParameterException", MessageId::InvalidValuePinPositionInvalidCommandUsing},
    };
    // Opening the terminal sends commands of its own. Doing it before the count is taken keeps
    // them out of the comparison after the loop.
    reader.initializeOnce();
    const size_t before = rig.simulator().terminalCommands(kTerminal).size();
    for (const auto& k : cases) {
        try {
            k.call();
            ADD_FAILURE() << k.name;
        } catch (const BaseException& e) {
            EXPECT_EQ(e.getName(), k.name);
            EXPECT_EQ(e.getMessage(), formatMessage(k.message));
        }
    }
    // An unchanged count proves that the rejected calls sent nothing to the terminal.
    EXPECT_EQ(rig.simulator().terminalCommands(kTerminal).size(), before);
    // The largest display text that fits is sent whole.
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("2018"), hex("9000"));
    // One character less than the refused text: 8 + 2 + 245 = 255, the highest one-byte length.
    // The five bytes added in the check are the four command header bytes and that length byte.
    reader.verifyPinClass2AndUp(header, 4, 8, 0, 2, std::string(245, 'x'), 0);
    EXPECT_EQ(rig.simulator().terminalCommands(kTerminal).back().size(), 5u + 255u);
}

TEST(CtApiCardReader, ResetKeepsTheAtrOrFailsWithTheStatusText)
{
    CtApiCardRig rig;
    auto card = ZsTest::TestCard::make("CARD-A");
    rig.insert(card);
    rig.ctApiReader().resetCard();
    EXPECT_EQ(bytesOf(rig.ctApiReader().getAtr()), card->atr());
    // Taking the card out must also clear the stored ATR, otherwise a caller would read that of a
    // card no longer there.
    rig.remove();
    EXPECT_TRUE(rig.ctApiReader().getAtr().empty());
    // The beginning of the message is spelled out here instead of being formatted from a
    // MessageId, so a change to the message text has to be made here as well.
    EXPECT_EQ(ZsTest::exactMessageOf<InitMediaException>([&] { rig.ctApiReader().resetCard(); }),
              "Fehler beim Initialisieren der Chipkarte: " + getStatusWordText(0x6400));
    // A refused first reset is followed by the alternative one.
    rig.insert(card);
    rig.simulator().scriptTerminalAnswer(kTerminal, hex("20110101"), hex("6F00"));
    rig.ctApiReader().resetCard();
    // The last command is the alternative reset for the card. The ATR checked next must therefore
    // come from its answer, since the first reset was refused.
    EXPECT_EQ(rig.simulator().terminalCommands(kTerminal).back(), hex("20100101"));
    EXPECT_EQ(bytesOf(rig.ctApiReader().getAtr()), card->atr());
}

TEST(CtApiCardReader, TracesShowNoPinAndNoChallenge)
{
    CtApiCardRig rig;
    auto card = ZsTest::TestCard::make("CARD-A");
    rig.insert(card);
    CtApiCardReader& reader = rig.ctApiReader();
    reader.resetCard();
    reader.sendCardCommand(
        CardBaseFunctions::verifyApdu(ZsTest::TestCard::kCardPinReference,
                                      ByteArray(std::string_view(ZsTest::TestCard::kCardPin))),
        "caller");
    const CardResponse challenge =
        reader.sendCardCommand(CardBaseFunctions::getChallengeApdu(), "caller");
    // An unsuccessful challenge could leave the data empty, and searching for an empty string
    // succeeds in any line, so the loop below would report leaks that are not there.
    ASSERT_EQ(challenge.getStatusWord(), 0x9000);
    const std::vector<std::string>& lines = rig.callbacks().traceLines();
    const std::string pinHex =
        ByteArray(std::string_view(ZsTest::TestCard::kCardPin)).toHexString();
    const std::string challengeHex = challenge.getData().toHexString();
    bool verifyTraced = false;
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(pinHex), std::string::npos) << line;
        EXPECT_EQ(line.find(challengeHex), std::string::npos) << line;
        // Without a positive match the test would also pass if nothing were traced. The expected
        // line gives the full command length of 9 but shows just the four header bytes 00200081.
        verifyTraced =
            verifyTraced ||
            line == formatMessage(MessageId::CtApiCtData2CardCommandLengthIncompleteBecausePin,
                                  static_cast<int64_t>(9), "caller", "Verify Command") +
                        " 00200081";
    }
    EXPECT_TRUE(verifyTraced);
}

TEST(CtApiCardReader, MissingLibraryOrEntryPointGivesDllLoaderException)
{
    const std::string missing = "/nonexistent/libctapi-missing.so";
    // A library without the CT-API: the C library has none of its entry points.
    const std::string noEntryPoints = "libc.so.6";
    // Each name fails with the same exception and message, whether the file does not exist or it
    // loads without the needed functions. The message repeats the name as it was passed in.
    for (const std::string& name : {missing, noEntryPoints, std::string("drivers/libctapi.so")}) {
        ZsTest::ScriptedCallbacks host;
        const std::string message = ZsTest::exactMessageOf<DllLoaderException>(
            [&] { CtApiCardReader reader(name, 1, 1, 0, host.container(), "T"); });
        EXPECT_EQ(message, formatMessage(MessageId::DynamicLinkLibraryCannotLoaded, name));
        // The library is tried a second time because the helper above hands back the message
        // alone, while this check needs the exception object itself.
        try {
            CtApiCardReader reader(name, 1, 1, 0, host.container(), "T");
        } catch (const DllLoaderException& e) {
            // A copied exception has to keep the library name, not just the message.
            const DllLoaderException copy(e);
            EXPECT_EQ(copy.getDllName(), name);
        }
        EXPECT_EQ(host.traceLines().back(), formatMessage(MessageId::CtApiErrorLoadingDll, name));
    }
    ZsTest::ScriptedCallbacks host;
    // "x" is no loadable library either, yet the terminal number is what gets reported: the
    // arguments are checked before loading is attempted.
    EXPECT_EQ(ZsTest::exactMessageOf<ParameterException>(
                  [&] { CtApiCardReader reader("x", 1, 0, 0, host.container(), "T"); }),
              formatMessage(MessageId::TerminalNumber0));
    EXPECT_EQ(ZsTest::exactMessageOf<ParameterException>(
                  [&] { CtApiCardReader reader("", 1, 1, 0, host.container(), "T"); }),
              formatMessage(MessageId::NameDynamicLinkLibraryDllEmpty));
}

namespace {

bool simulatorLoaded()
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
    // load it.
    void* handle = dlopen(CtApiSimulator::libraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    // A successful dlopen raises the reference count even with RTLD_NOLOAD. Without this call the
    // probe itself would keep the library loaded, and the unload test could not succeed.
    dlclose(handle);
    return true;
}

} // namespace

TEST(CtApiCardReader, LibraryIsUnloadedWithItsLastReader)
{
    // A precondition for the whole test: a reader left over from earlier in the same process would
    // keep the library loaded and make the later checks meaningless.
    ASSERT_FALSE(simulatorLoaded());
    ZsTest::ScriptedCallbacks host;
    auto first = makeHeapObject<CtApiCardReader>(CtApiSimulator::libraryPath(), 1, 1, 0,
                                                 host.container(), "A");
    auto second = makeHeapObject<CtApiCardReader>(CtApiSimulator::libraryPath(), 1, 2, 0,
                                                  host.container(), "B");
    first->initializeOnce();
    EXPECT_TRUE(simulatorLoaded());
    // Dropping the first reader must not unload the driver, because the second one still uses it.
    first = nullptr;
    EXPECT_TRUE(simulatorLoaded());
    second->initializeOnce(); // the driver still works for the other reader
    second = nullptr;
    EXPECT_FALSE(simulatorLoaded());
    EXPECT_EQ(host.traceLines().back(), formatMessage(MessageId::CtApiDllUnloaded));
}

TEST(CtApiCardReader, MediaAreKeptPerTerminal)
{
    CtApiSimulator simulator;
    ZsTest::ScriptedCallbacks host;
    const std::string library = CtApiSimulator::libraryPath();
    // Two readers share terminal 1 and a third has terminal 2, all on one library, so the lookup
    // can be checked by terminal and not by reader object.
    auto first = makeHeapObject<CtApiCardReader>(library, 1, 1, 0, host.container(), "A");
    auto sameTerminal = makeHeapObject<CtApiCardReader>(library, 1, 1, 0, host.container(), "A");
    auto otherTerminal = makeHeapObject<CtApiCardReader>(library, 1, 2, 0, host.container(), "B");
    simulator->insertCard(1, ZsTest::TestCard::make("CARD-A"));
    simulator->insertCard(2, ZsTest::TestCard::make("CARD-B"));
    ZsTest::TestCardMedia onFirst(first, host.container());
    ZsTest::TestCardMedia onOther(otherTerminal, host.container());
    EXPECT_EQ(first->getCardMedia(), &onFirst);
    // The medium was created with another reader object; this one finds it because it addresses
    // the same terminal.
    EXPECT_EQ(sameTerminal->getCardMedia(), &onFirst);
    EXPECT_EQ(otherTerminal->getCardMedia(), &onOther);
    onFirst.start();
    onOther.start();
    // Working on both cards by turns resets neither.
    const std::vector<std::string> before = simulator->log();
    for (int i = 0; i < 2; ++i) {
        onFirst.sendCommand(CardBaseFunctions::selectMfApdu(), "t");
        onOther.sendCommand(CardBaseFunctions::selectMfApdu(), "t");
    }
    const std::vector<std::string> after = simulator->log();
    // Two rounds with one SELECT on each of two cards make four new log entries. An additional
    // reset when switching cards would raise the number.
    EXPECT_EQ(after.size(), before.size() + 4);
    for (size_t i = before.size(); i < after.size(); ++i) {
        EXPECT_NE(after[i].find("dad=0 00A4"), std::string::npos) << after[i];
    }
}

// Commands and answers read back from the trace of a run on the simulated
// terminal.
TEST(CtApiCardReader, CardCommandTracesHideTheirSecrets)
{
    CtApiCardRig rig;
    ZsTest::expectCardCommandTracesHideSecrets(rig);
}
