/*
 * Tests the DES type-1 driver against a simulated card, from selecting the application to entering
 * the PIN at the host or on the reader's keypad. The command log shows which selections were sent
 * or saved, and that refused calls do not reach the card. startOn leaves the application selected
 * and the log empty, so tests of the start itself build card and factory by hand. Card errors come
 * from a status word scripted for a command header before the call.
 */
#include "support/ExceptionMessage.h"

#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/SelectCardApplicationException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Messages/Messages.h"

#include "DesTyp1CardTestBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

namespace {

// Selects by name (P1 04) without asking for file data (P2 0C); the nine bytes after Lc 09 are the
// application identifier.
constexpr const char* kSelectApplication = "00A4040C09D27600002548420200";

TEST_F(DesTyp1CardTest, StartSelectsTheHbciApplicationAndReadsTheMediumId)
{
    made = DesImage::make();
    rig.insert(made.card);
    factory = makeHeapObject<DesTyp1CardFactory>(rig.reader(), host.container());
    factory->getMedia()->start();
    EXPECT_EQ(log(), (std::vector<std::string>{kSelectApplication, "00B201CC18"}));
    EXPECT_EQ(card().getMediaId(), arrayOf(DesImage::mediumId()));
    EXPECT_EQ(card().getMediaType(), 1);
}

// The driver remembers what is selected: after the start the application is current, so selecting
// it sends nothing, and of two equal selections in a row only the first goes out.
TEST_F(DesTyp1CardTest, SelectionsAreSentOnlyWhenTheOtherOneIsCurrent)
{
    startOn();
    card().selectStdApplication();
    card().selectStdApplication();
    EXPECT_TRUE(log().empty());
    card().selectMF();
    card().selectMF();
    card().selectStdApplication();
    EXPECT_EQ(log(), (std::vector<std::string>{"00A4000C023F00", kSelectApplication}));
    // The medium id is read in the HBCI application, also from the MF.
    card().selectMF();
    made.card->clearLog();
    EXPECT_EQ(card().readMediaId(), arrayOf(DesImage::mediumId()));
    EXPECT_EQ(log(), (std::vector<std::string>{kSelectApplication, "00B201CC18"}));
}

TEST_F(DesTyp1CardTest, ACardWithoutTheHbciApplicationIsNoDesTyp1Card)
{
    DesImage::Options options;
    // Any identifier other than the one in kSelectApplication will do. The card then answers 6A82,
    // file not found, and the start must end there without reading the medium id.
    options.applicationId = "D2760000254E500100";
    made = DesImage::make(options);
    rig.insert(made.card);
    factory = makeHeapObject<DesTyp1CardFactory>(rig.reader(), host.container());
    const std::string message = messageOf<SelectCardApplicationException>(
        [&] { factory->getMedia()->start(); },
        [](const SelectCardApplicationException& e) { EXPECT_EQ(e.getStatusWord(), 0x6A82); });
    EXPECT_EQ(message, formatMessageWithStatusText(MessageId::ErrorSelectingFile, 0x6A82));
    EXPECT_EQ(log(), (std::vector<std::string>{kSelectApplication}));
}

TEST_F(DesTyp1CardTest, ThePinHasExactlyFiveDigits)
{
    startOn();
    EXPECT_EQ(card().getMinPinLength(), 5);
    EXPECT_EQ(card().getMaxPinLength(), 5);
    EXPECT_TRUE(card().isPinNumeric());
    EXPECT_FALSE(card().isPinChangeSupported());
    // One digit too few, one too many, a letter in the last place and an empty PIN are refused;
    // leading zeros are allowed.
    const struct {
        const char* pin;
        bool valid;
    } cases[] = {{"24680", true},   {"00000", true},  {"2468", false},
                 {"246801", false}, {"2468a", false}, {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(card().isPinValid(ByteArray(std::string(c.pin))), c.valid) << c.pin;
    }
}

TEST_F(DesTyp1CardTest, PinChangeAndFileNameAreRefusedWithoutACommand)
{
    startOn();
    EXPECT_EQ(exactMessageOf<NotSupportedException>([&] { card().changePin(); }),
              formatMessage(MessageId::ModificationPinNotSupportedChipcards, "DES1"));
    EXPECT_EQ(exactMessageOf<NotSupportedException>([&] { card().getFileName(); }),
              formatMessage(MessageId::GetFileNameNotSupportedChipcards));
    EXPECT_TRUE(log().empty());
}

TEST_F(DesTyp1CardTest, TheHostPinGoesInAFormat2Block)
{
    startOn();
    host.answerPin("24680");
    card().verifyMediaPassword(0);
    // The block is always 8 bytes: 2 for the format, 5 for the number of digits, the digits 24680,
    // then F up to the end, which gives 25 24 68 0F FF FF FF FF.
    EXPECT_EQ(log(), (std::vector<std::string>{"00200081082524680FFFFFFFFF"}));
    EXPECT_TRUE(made.card->isVerified(DesImage::kPinReference));
    ASSERT_FALSE(host.pinRequests().empty());
    EXPECT_EQ(host.pinRequests().back(), 0);
}

TEST_F(DesTyp1CardTest, AWrongPinTellsTheTriesLeft)
{
    startOn();
    host.answerPin("13579");
    const std::string message = messageOf<VerificationException>(
        [&] { card().verifyMediaPassword(0); },
        [](const VerificationException& e) { EXPECT_EQ(e.getRemainingTries(), 2); });
    EXPECT_FALSE(message.empty());
    // A status the card gives for no wrong PIN: message 365.
    made.card->scriptAnswer({0x00, 0x20}, {{}, 0x6A88});
    // The PIN is right this time, so the failure can come only from the scripted status.
    host.answerPin("24680");
    EXPECT_EQ(messageOf<CardCommandException>([&] { card().verifyMediaPassword(0); }),
              formatMessage(MessageId::VerificationPinFailed) + " " + getStatusWordText(0x6A88));
}

class DesTyp1KeypadTest : public DesTyp1CardTest {
protected:
    DesTyp1KeypadTest() : DesTyp1CardTest(true) {}
};

// The keypad builds the format-2 block of the typed PIN into the VERIFY
// template; the host is not asked.
TEST_F(DesTyp1KeypadTest, TheKeypadPinFillsTheVerifyTemplate)
{
    startOn();
    // Compared with the count after the call, so requests made earlier do not matter.
    const size_t asked = host.pinRequests().size();
    rig.scriptKeypad({"24680", "", 0});
    card().verifyMediaPassword(0);
    EXPECT_EQ(log(), (std::vector<std::string>{"00200081082524680FFFFFFFFF"}));
    EXPECT_EQ(host.pinRequests().size(), asked);
}

// A reader that cannot tell the PIN's length answers 6A 80 for it.
TEST_F(DesTyp1KeypadTest, WrongLengthOnTheKeypadIsAPasswordLengthFailure)
{
    startOn();
    // The scripted status stands in for the reader's complaint, although the typed PIN has the
    // right length. Only 6A80 becomes a length failure; 6985 below gives the general card error,
    // with the card type and the 3 in its message.
    made.card->scriptAnswer({0x00, 0x20, 0x00, 0x81}, {{}, 0x6A80});
    rig.scriptKeypad({"24680", "", 0});
    EXPECT_EQ(exactMessageOf<PasswordLengthException>([&] { card().verifyMediaPassword(0); }),
              formatMessageWithStatusText(MessageId::PinLengthMayInvalidClass3Readers, 0x6A80));
    made.card->scriptAnswer({0x00, 0x20, 0x00, 0x81}, {{}, 0x6985});
    // The keypad entry is scripted anew for each verification.
    rig.scriptKeypad({"24680", "", 0});
    EXPECT_EQ(exactMessageOf<CardCommandException>([&] { card().verifyMediaPassword(0); }),
              formatMessageWithStatusText(MessageId::VerificationPinCardClassReaderFailed, 0x6985,
                                          "DES1", "3"));
}

} // namespace
