/*
 * Drives a SecoderApplication against a simulated Secoder and card, from selecting an application
 * (instruction 71) to having data confirmed on the display (instruction 73). Tests build a fresh
 * SecoderApplicationRig for a case, select, and then call dataConfirmation, which refuses to run
 * without a selection. They then compare the bytes the model recorded, the exception type and
 * message, and the selection the application still reports. Scripted answers and lost cards are
 * set up after the steps that must still succeed, so the failure hits the call under test.
 */
#include "SecoderApplicationRig.h"

#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/SecoderCommandException.h"
#include "Common/Exceptions/SecoderTimeoutException.h"
#include "Common/Exceptions/SecoderUserbreakException.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Messages/MessageId.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

using namespace SecurityApi;
using ZsTest::SecoderApplicationRig;

namespace {

// Gives the bytes of a text as hexadecimal, without tag or length, so the expected strings put
// those in front themselves: "de" becomes 6465 and stands behind 8402, the tag and a length of
// two.
std::string text(const std::string& value)
{
    return ByteArray(value).toHexString();
}

// Builds the message expected when the Secoder refuses a command: the general text, one space,
// then the text for the status word. Failures that carry no status word are compared with the
// general text alone.
std::string transmissionFailed(uint16_t statusWord)
{
    std::string message = formatMessage(MessageId::TransmissionSecoderCommandCardReaderFailed);
    message.append(" ");
    message.append(getStatusWordText(statusWord));
    return message;
}

// Turns a scripted answer into the model's byte type. The hexadecimal has to include the status
// word at its end, so "6A82" is an answer with no data and "5A5A5A9000" one with three data bytes.
SecoderSim::Bytes bytes(const std::string& hex)
{
    const ByteArray value = ByteArray::fromHex(hex);
    return SecoderSim::Bytes(value.get(), value.get() + value.size());
}

SecoderSim::SecoderInfo tanOnly()
{
    SecoderSim::SecoderInfo info = SecoderApplicationRig::twelveCharacters();
    // Replaces the whole application list, so aut and sig are gone while the version and the
    // twelve-character display stay as in the rig's default.
    info.applications = {{"tan", "1.1.2"}};
    return info;
}

using Select = void (SecoderApplication::*)();

} // namespace

TEST(SecoderApplication, SelectCommandsCarryModeVersionLanguageAndName)
{
    // The mode is the first data byte of the select: 10 for aut and sig, 00 for def and tan. The
    // last column is what getSelectedApplication must report afterwards.
    const struct {
        Select select;
        const char* name;
        const char* mode;
        int32_t selected;
    } cases[] = {
        {&SecoderApplication::selectDefaultApplication, "def", "00", SecoderApplication::Default},
        {&SecoderApplication::selectAutApplication, "aut", "10", SecoderApplication::Aut},
        {&SecoderApplication::selectSigApplication, "sig", "10", SecoderApplication::Sig},
        {&SecoderApplication::selectTanApplication, "tan", "00", SecoderApplication::Tan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig is rebuilt for each case because the model keeps the commands it has received; a
        // shared one would break the check for exactly one select.
        SecoderApplicationRig rig;
        (rig.application.get()->*c.select)();
        EXPECT_EQ(rig.application->getSelectedApplication(), c.selected);
        // With a three-letter name the data is 1 + 7 + 4 + 3 + 5 = 20 bytes: mode, version,
        // language, the fixed 900101 and the name. The string holds two digits per byte, so size()
        // / 2 yields 20 and the length byte is 14.
        const std::string data = std::string(c.mode) + "8005" + text("1.2.0") + "8402" +
                                 text("de") + "900101" + "8503" + text(c.name);
        // This must be an ASSERT: calling front() on an empty list would be undefined, so the test
        // has to stop here if no select went out.
        ASSERT_EQ(rig.secoderCommands(0x71).size(), 1u);
        EXPECT_EQ(rig.secoderCommands(0x71).front(),
                  "207100000000" +
                      ByteArray(static_cast<unsigned char>(data.size() / 2)).toHexString() + data +
                      "0000");
    }
}

TEST(SecoderApplication, SelectSendsTheVersionAndLanguageBytesTheSecoderSent)
{
    // In the German display form '@' stands for a national sign; the
    // Secoder gets its own bytes back all the same.
    SecoderSim::SecoderInfo info = SecoderApplicationRig::twelveCharacters();
    info.languages = {"DE"};
    info.versions = {"1.2.0@"};
    SecoderApplicationRig rig(info);
    rig.application->selectTanApplication();
    // The version is one byte longer than the usual "1.2.0", so its length is 06 and the whole
    // data grows from 20 to 21 bytes, the 15 in the command head below. The language also stays in
    // capitals, as the Secoder sent it.
    const std::string data =
        "008006" + text("1.2.0@") + "8402" + text("DE") + "900101" + "8503" + text("tan");
    ASSERT_EQ(rig.secoderCommands(0x71).size(), 1u);
    EXPECT_EQ(rig.secoderCommands(0x71).front(), "20710000000015" + data + "0000");

    // A select too long for its one-byte length is no display text fault.
    info.languages = {std::string(240, 'x')};
    // The language alone brings the data to at least 1 + 8 + 242 + 3 + 5 = 259 bytes, more than
    // the 255 that one length byte can express. The first rig is not affected by the change, since
    // it took its description by value.
    SecoderApplicationRig longLanguage(info);
    EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                  [&] { longLanguage.application->selectTanApplication(); }),
              formatMessage(MessageId::DataDoesNotFitIntoActualByteArray));
    // The length is checked before sending, so the Secoder never sees a shortened or wrongly sized
    // select.
    EXPECT_TRUE(longLanguage.secoderCommands(0x71).empty());
}

TEST(SecoderApplication, AutAndSigOnATanOnlySecoderFailBeforeAnySelect)
{
    for (const Select select :
         {&SecoderApplication::selectAutApplication, &SecoderApplication::selectSigApplication}) {
        SecoderApplicationRig rig(tanOnly());
        // The exception has the same type as for a refused command but holds no status word,
        // because the Secoder was not asked. Callers can tell the two apart by the empty optional.
        const std::string message = ZsTest::messageOf<SecoderCommandException>(
            [&] { (rig.application.get()->*select)(); },
            [](const SecoderCommandException& e) { EXPECT_FALSE(e.getSecoderStatus()); });
        EXPECT_EQ(message, formatMessage(MessageId::Secoder2NotSupported));
        EXPECT_TRUE(rig.secoderCommands(0x71).empty());
        EXPECT_EQ(rig.application->getSelectedApplication(), SecoderApplication::Default);
    }
    // The counter-check: the same Secoder accepts tan, so the refusals above come from the missing
    // applications and not from the way the rig is set up.
    SecoderApplicationRig rig(tanOnly());
    rig.application->selectTanApplication();
    EXPECT_EQ(rig.application->getSelectedApplication(), SecoderApplication::Tan);
}

TEST(SecoderApplication, SelectAnswers)
{
    // A select succeeds on at least four data bytes with status 90 00 or 91 00. Three bytes fail
    // although the status is 90 00, and such a failure has no status word to report; only the
    // refusal carries one.
    const struct {
        const char* name;
        const char* answer;
        bool selects;
        std::optional<uint16_t> statusWord; // of the 452 failure
    } cases[] = {
        {"four bytes and 91 00", "5A5A5A5A9100", true, std::nullopt},
        {"more than four bytes", "0102030405069000", true, std::nullopt},
        {"three bytes", "5A5A5A9000", false, std::nullopt},
        {"refused", "6A82", false, 0x6A82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecoderApplicationRig rig;
        // Tan is selected first so that a failed aut select can be told from a reset: the
        // selection must still read Tan afterwards, not Default. The answer is scripted after this
        // call, or this select would use it up.
        rig.application->selectTanApplication();
        rig.model->scriptAnswer(0x71, bytes(c.answer));
        if (c.selects) {
            rig.application->selectAutApplication();
            EXPECT_EQ(rig.application->getSelectedApplication(), SecoderApplication::Aut);
            continue;
        }
        const std::string message = ZsTest::messageOf<SecoderCommandException>(
            [&] { rig.application->selectAutApplication(); },
            [&](const SecoderCommandException& e) {
                // Compares two optionals, so the three-byte case demands an empty status and the
                // refused case demands exactly 6A82.
                EXPECT_EQ(e.getSecoderStatus(), c.statusWord);
            });
        EXPECT_EQ(message,
                  c.statusWord
                      ? transmissionFailed(*c.statusWord)
                      : formatMessage(MessageId::TransmissionSecoderCommandCardReaderFailed));
        // A failed select leaves the selection as it was.
        EXPECT_EQ(rig.application->getSelectedApplication(), SecoderApplication::Tan);
    }
}

TEST(SecoderApplication, VisualisationDataOfTheConfirmation)
{
    const SecoderDisplayData left{"ABC", 0xEF, 0x00, 'L', 2};
    const std::string twelve = "Betrag 12,50";
    // The first expected byte follows the id mode: 00 for 0 and 10 for 2, the reader id. Each line
    // is EF, 00, a width, a length and the text; bound data comes before the lines under A1. An
    // empty line is left out altogether, as the last case shows for the first line.
    const struct {
        const char* name;
        Select select;
        SecoderDisplayData first;
        SecoderDisplayData second;
        int32_t idMode;
        std::string bound;    // hexadecimal
        std::string expected; // behind the handle
    } cases[] = {
        {"twelve characters on a twelve-character line", &SecoderApplication::selectAutApplication,
         SecoderDisplayData::ofText(twelve), SecoderDisplayData::ofText(""), 0, "",
         "0001EF000C0C" + text(twelve)},
        {"two lines, reader id", &SecoderApplication::selectSigApplication,
         SecoderDisplayData::ofText("Konto"), SecoderDisplayData::ofText("1234"), 2, "",
         "1001EF000505" + text("Konto") + "EF000404" + text("1234")},
        {"umlaut in the display form", &SecoderApplication::selectAutApplication,
         SecoderDisplayData::ofText("GR\xDCN"), SecoderDisplayData::ofText(""), 0, "",
         "0001EF000404" + text("GR") + "5D" + text("N")},
        {"bound data before the first line", &SecoderApplication::selectAutApplication,
         SecoderDisplayData::ofText("A"), SecoderDisplayData::ofText("B"), 0, "0102030405",
         "0001A10005050102030405EF000101" + text("A") + "EF000101" + text("B")},
        {"left-aligned with indent in tan", &SecoderApplication::selectTanApplication, left,
         SecoderDisplayData::ofText(""), 0, "", "0001EF000C0A" + text("ABC") + "20202020202020"},
        {"only the second line", &SecoderApplication::selectTanApplication,
         SecoderDisplayData::ofText(""), SecoderDisplayData::ofText("XY"), 0, "",
         "0001EF000202" + text("XY")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecoderApplicationRig rig;
        (rig.application.get()->*c.select)();
        // Drops whatever the select sent to the card, so the log checked below holds just what the
        // confirmation caused.
        rig.card->clearLog();
        rig.application->dataConfirmation(c.first, c.second, c.idMode, ByteArray::fromHex(c.bound));
        ASSERT_EQ(rig.model->visualisations().size(), 1u);
        EXPECT_EQ(rig.lastVisualisation(), c.expected);
        // Eight hexadecimal digits are the four handle bytes that lastVisualisation cuts off, so
        // they are checked here separately.
        EXPECT_EQ(SecoderApplicationRig::hexOf(rig.model->visualisations().back()).substr(0, 8),
                  "5A530001");
        // Without the card id the card is left alone.
        EXPECT_TRUE(rig.cardLog().empty());
    }
}

TEST(SecoderApplication, CardIdSelectsTheMasterFileFirst)
{
    for (const int32_t idMode : {1, 3}) {
        SecoderApplicationRig rig;
        rig.application->selectAutApplication();
        // Moves the card away from its master file. Without this step the card could already be
        // there, and the check of the current file would pass without the confirmation having
        // selected anything.
        rig.medium->selectDF_SIG();
        rig.card->clearLog();
        rig.application->dataConfirmation("Konto", "", idMode, ByteArray());
        ASSERT_FALSE(rig.cardLog().empty());
        EXPECT_EQ(rig.cardLog().front(), "00A4000C023F00");
        EXPECT_EQ(rig.card->currentDedicatedFile(), CardSim::SimulatedCard::kMasterFile);
        // Mode 3 asks for both ids and sets both digits of the first byte, 11; mode 1 asks for the
        // card id alone and gives 01.
        EXPECT_EQ(rig.lastVisualisation().substr(0, 2), idMode == 3 ? "11" : "01");
    }
}

TEST(SecoderApplication, RefusedConfirmations)
{
    const std::string thirteen = "Betrag 123,50";
    // Bad arguments, such as an indent outside tan, two empty texts or too much data, raise
    // ParameterException. A text that this display cannot show raises SecoderCommandException, as
    // does a missing selection. The exception type is a template argument of messageOf, so each
    // case brings its own function.
    const struct {
        const char* name;
        Select select; // null: none
        SecoderDisplayData first;
        SecoderDisplayData second;
        ByteArray bound;
        std::function<std::string(SecoderApplication&, const SecoderDisplayData&,
                                  const SecoderDisplayData&, const ByteArray&)>
            failure;
        MessageId message;
    } cases[] = {
        {"no application", nullptr, SecoderDisplayData::ofText("A"), SecoderDisplayData::ofText(""),
         ByteArray(),
         [](SecoderApplication& a, auto& one, auto& two, auto& bound) {
             return ZsTest::messageOf<SecoderCommandException>(
                 [&] { a.dataConfirmation(one, two, 0, bound); });
         },
         MessageId::RequiredApplicationNotSelected},
        {"indent outside tan", &SecoderApplication::selectAutApplication,
         SecoderDisplayData{"ABC", 0xEF, 0x00, 'L', 2}, SecoderDisplayData::ofText(""), ByteArray(),
         [](SecoderApplication& a, auto& one, auto& two, auto& bound) {
             return ZsTest::messageOf<ParameterException>(
                 [&] { a.dataConfirmation(one, two, 0, bound); });
         },
         MessageId::DisplayTextInvalid},
        {"both empty", &SecoderApplication::selectAutApplication, SecoderDisplayData::ofText(""),
         SecoderDisplayData::ofText(""), ByteArray(),
         [](SecoderApplication& a, auto& one, auto& two, auto& bound) {
             return ZsTest::messageOf<ParameterException>(
                 [&] { a.dataConfirmation(one, two, 0, bound); });
         },
         MessageId::DisplayTextInvalid},
        {"thirteen characters", &SecoderApplication::selectAutApplication,
         SecoderDisplayData::ofText(thirteen), SecoderDisplayData::ofText(""), ByteArray(),
         [](SecoderApplication& a, auto& one, auto& two, auto& bound) {
             return ZsTest::messageOf<SecoderCommandException>(
                 [&] { a.dataConfirmation(one, two, 0, bound); });
         },
         MessageId::DisplayTextInvalid},
        {"text plus indent too long", &SecoderApplication::selectTanApplication,
         SecoderDisplayData{"ABCDEFGHIJK", 0xEF, 0x00, 'R', 2}, SecoderDisplayData::ofText(""),
         ByteArray(),
         [](SecoderApplication& a, auto& one, auto& two, auto& bound) {
             // Eleven characters plus the indent of 2 make 13, one more than the line holds,
             // although the text by itself would fit.
             return ZsTest::messageOf<SecoderCommandException>(
                 [&] { a.dataConfirmation(one, two, 0, bound); });
         },
         MessageId::DisplayTextInvalid},
        {"a sign the display lacks", &SecoderApplication::selectAutApplication,
         SecoderDisplayData::ofText("a{b"), SecoderDisplayData::ofText(""), ByteArray(),
         [](SecoderApplication& a, auto& one, auto& two, auto& bound) {
             // In the German display form the code of '{' stands for an umlaut, so the sign itself
             // cannot be shown and is refused rather than replaced.
             return ZsTest::messageOf<SecoderCommandException>(
                 [&] { a.dataConfirmation(one, two, 0, bound); });
         },
         MessageId::DisplayTextInvalid},
        // The one-byte length of the command could not hold it.
        {"visualisation data of 256 bytes", &SecoderApplication::selectAutApplication,
         SecoderDisplayData::ofText("A"), SecoderDisplayData::ofText(""),
         ByteArray(241u, static_cast<unsigned char>(0x55)),
         [](SecoderApplication& a, auto& one, auto& two, auto& bound) {
             // The total is 4 handle bytes, 2 leading bytes, 4 + 241 for the bound data and 5 for
             // the line "A": 256, one more than a single length byte can hold.
             return ZsTest::messageOf<ParameterException>(
                 [&] { a.dataConfirmation(one, two, 0, bound); });
         },
         MessageId::DisplayTextInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecoderApplicationRig rig;
        if (c.select != nullptr) {
            (rig.application.get()->*c.select)();
        }
        // Remembered before the call, since it is Default in the case without a select and the
        // chosen application in the others. A refused confirmation must leave it alone and send
        // nothing.
        const int32_t selected = rig.application->getSelectedApplication();
        EXPECT_EQ(c.failure(*rig.application, c.first, c.second, c.bound),
                  formatMessage(c.message));
        EXPECT_TRUE(rig.secoderCommands(0x73).empty());
        EXPECT_EQ(rig.application->getSelectedApplication(), selected);
    }
    // 251 bytes of data still go out.
    SecoderApplicationRig rig;
    rig.application->selectAutApplication();
    // The same sum as in the 256-byte case with 236 bound bytes: 4 + 2 + 4 + 236 + 5 = 251.
    rig.application->dataConfirmation("A", "", 0,
                                      ByteArray(236u, static_cast<unsigned char>(0x55)));
    EXPECT_EQ(rig.model->visualisations().back().size(), 251u);
}

TEST(SecoderApplication, SecoderAnswersToTheConfirmation)
{
    // Maps the Secoder's status words to exceptions. Time-outs, cancellations, card failures and a
    // missing PIN keep the selection, so the caller can confirm again without a new select. Other
    // 6F answers and 6E drop it to Default. 9100, which is good enough for a select, counts as a
    // failure here but keeps the selection.
    const struct {
        const char* name;
        const char* answer;
        std::function<std::string(SecoderApplication&)> failure;
        std::string message;
        int32_t selectedAfter;
    } cases[] = {
        {"reader time-out", "6400",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<TimeoutException>(
                 [&] { a.dataConfirmation("Konto", "", 0, ByteArray()); });
         },
         formatMessage(MessageId::CardReaderTimeout), SecoderApplication::Sig},
        {"cancelled on the keypad", "6401",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<PasswordAbortException>(
                 [&] { a.dataConfirmation("Konto", "", 0, ByteArray()); });
         },
         formatMessage(MessageId::UserCancelledTransaction), SecoderApplication::Sig},
        {"Secoder time-out", "6F0C",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<SecoderTimeoutException>(
                 [&] { a.dataConfirmation("Konto", "", 0, ByteArray()); });
         },
         formatMessage(MessageId::TimeoutDuringSecoderVisualisation), SecoderApplication::Sig},
        {"cancelled on the Secoder", "6F01",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<SecoderUserbreakException>(
                 [&] { a.dataConfirmation("Konto", "", 0, ByteArray()); });
         },
         formatMessage(MessageId::TransactionIstCancelledDuringSecoderVisualisation),
         SecoderApplication::Sig},
        {"card command failed", "6F0A",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<CardCommandException>(
                 [&] { a.dataConfirmation("Konto", "", 0, ByteArray()); },
                 [](const CardCommandException& e) {
                     // The status word travels inside the exception as a card response, so callers
                     // can read it without parsing the message.
                     EXPECT_EQ(e.getCardResponse().getStatusWord(), 0x6F0A);
                 });
         },
         formatMessage(MessageId::TransmissionCommandChipcardFailed) + " " +
             getStatusWordText(0x6F0A),
         SecoderApplication::Sig},
        {"card command refused", "6F0B",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<CardCommandException>(
                 [&] { a.dataConfirmation("Konto", "", 0, ByteArray()); });
         },
         formatMessage(MessageId::TransmissionCommandChipcardFailed) + " " +
             getStatusWordText(0x6F0B),
         SecoderApplication::Sig},
        {"PIN first", "6F0D",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<ActionNotAllowedException>(
                 [&] { a.dataConfirmation("Konto", "", 0, ByteArray()); });
         },
         formatMessage(MessageId::PinVerificationRequired), SecoderApplication::Sig},
        {"other 6F answer", "6F00",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<SecoderCommandException>(
                 [&] { a.dataConfirmation("Konto", "", 0, ByteArray()); });
         },
         transmissionFailed(0x6F00), SecoderApplication::Default},
        {"6E answer", "6E00",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<SecoderCommandException>(
                 [&] { a.dataConfirmation("Konto", "", 0, ByteArray()); });
         },
         transmissionFailed(0x6E00), SecoderApplication::Default},
        {"91 00 is no confirmation", "9100",
         [](SecoderApplication& a) {
             return ZsTest::messageOf<SecoderCommandException>(
                 [&] { a.dataConfirmation("Konto", "", 0, ByteArray()); });
         },
         transmissionFailed(0x9100), SecoderApplication::Sig},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecoderApplicationRig rig;
        rig.application->selectSigApplication();
        // Scripted for instruction 73, so it answers the confirmation and leaves the select before
        // it untouched.
        rig.model->scriptAnswer(0x73, bytes(c.answer));
        EXPECT_EQ(c.failure(*rig.application), c.message);
        EXPECT_EQ(rig.application->getSelectedApplication(), c.selectedAfter);
        // Asked to confirm, and told it is over, also after a failure.
        const auto& statuses = rig.host.statuses();
        const auto begin =
            std::find(statuses.begin(), statuses.end(), MediaStatus::ReaderConfirmationBegin);
        ASSERT_NE(begin, statuses.end());
        // The search starts at the begin status, not at the front of the list, so an end reported
        // before the begin would not satisfy it.
        EXPECT_NE(std::find(begin, statuses.end(), MediaStatus::ReaderConfirmationEnd),
                  statuses.end());
    }
}

TEST(SecoderApplication, TracesTheTextsButSendsTheirDisplayForm)
{
    SecoderApplicationRig rig;
    rig.application->selectAutApplication();
    rig.application->dataConfirmation("GR\xDCN", "Konto", 2, ByteArray());
    // Looks for a part of a line because traced lines can hold more than the label. The lines are
    // fetched anew on each call.
    const auto traced = [&](const std::string& part) {
        const auto& lines = rig.host.traceLines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
    };
    EXPECT_TRUE(traced("displayText1"));
    EXPECT_TRUE(traced("displayText2Iso646"));
    EXPECT_TRUE(traced("Kartenkommando für Visualisierung vor Signaturbildung: "));
}

TEST(SecoderApplication, ALostCardIsAskedForWithinTheRetryBound)
{
    {
        // The card comes back: the command goes out once more.
        SecoderApplicationRig rig;
        rig.application->selectAutApplication();
        // Set after the select, because the reader counts down on any Secoder command and the
        // select would otherwise be the one to fail.
        rig.reader->lostFor = 1;
        rig.application->dataConfirmation("Konto", "", 0, ByteArray());
        EXPECT_EQ(rig.host.mediaRequests(), std::vector<int32_t>{PinRequest::MediumStillMissing});
        // The reader throws before it passes the command on, so the model has seen the
        // confirmation once although it was sent twice.
        EXPECT_EQ(rig.model->visualisations().size(), 1u);
    }
    {
        // It never does: after the bound, the card layer's exception.
        SecoderApplicationRig rig;
        rig.application->selectAutApplication();
        rig.reader->lostFor = 100;
        EXPECT_EQ(ZsTest::messageOf<InitMediaException>(
                      [&] { rig.application->dataConfirmation("Konto", "", 0, ByteArray()); }),
                  "card gone");
        // Three attempts are allowed, which leaves two gaps between them, and the user is asked
        // for the card in each. After the third failure there is no further request and the
        // reader's own exception comes out unchanged.
        EXPECT_EQ(rig.host.mediaRequests(), (std::vector<int32_t>{PinRequest::MediumStillMissing,
                                                                  PinRequest::MediumStillMissing}));
        EXPECT_EQ(rig.pauses, 1);
        // The counter drops by one per attempt: 100 - 3 = 97. This shows that the bound of the
        // rig's retry policy was kept exactly.
        EXPECT_EQ(rig.reader->lostFor, 97);
    }
}

TEST(SecoderApplication, TellsSecodersFromOtherReaders)
{
    const struct {
        const char* name;
        SecoderSim::SecoderInfo info;
        bool secoder;
    } cases[] = {
        {"Secoder 2", SecoderSim::SecoderInfo::secoder(), true},
        {"TAN application only", tanOnly(), true},
        {"TAN generator", SecoderSim::SecoderInfo::tanGenerator(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SecoderApplicationRig rig(c.info);
        // The question is static and takes just a reader and the callbacks, so it can be asked
        // before anyone has an application object. A TAN generator answers false instead of
        // raising an exception.
        EXPECT_EQ(SecoderApplication::isSecoderReader(rig.reader, rig.host.container()), c.secoder);
    }
}
