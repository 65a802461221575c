/*
 * Checks how a card medium turns answers of the card, the reader and the terminal into results,
 * exceptions or another try. The fixture starts a medium on a simulated card; tests queue answers
 * on the reader or keypad before they send a command. They then compare the status word or
 * exception with what the scripted host was asked and told. Queued answers are used up by the
 * sends that follow, so their number decides whether a repeat succeeds.
 */
#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NewPinNotWellDefinedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/SecoderTimeoutException.h"
#include "Common/Exceptions/SecoderUserbreakException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"

#include "support/CardMediaScenarios.h"
#include "support/ExceptionMessage.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
namespace Apdu = SecurityApi::CardBaseFunctions;
namespace TestCard = ZsTest::TestCard;

namespace {

constexpr const char* kOperation = "CardMediaTest";

// The order of the fields matters, since C++ initializes them as declared: the context needs the
// rig, and the medium is started from the context and the card. Moving the medium up would use
// members that do not exist yet.
class CardMediaTest : public ::testing::Test {
protected:
    CardMediaTest() : medium(context.startOn(card)) {}

    ZsTest::SimulatedCardReader& reader() { return rig.simulatedReader(); }

    ZsTest::SimulatedCardRig rig;
    ZsTest::CardScenarioContext context{rig};
    std::shared_ptr<CardSim::SimulatedCard> card = TestCard::make("CARD-A");
    std::unique_ptr<ZsTest::TestCardMedia> medium;
};

// What a call raised: its class name, or "" when it returned.
std::string raisedBy(const std::function<void()>& call)
{
    // Only BaseException is caught. Anything else leaves the helper and fails the test in
    // GoogleTest, so it cannot be mistaken for a call that returned.
    try {
        call();
    } catch (const BaseException& e) {
        return e.getName();
    }
    return {};
}

} // namespace

TEST_F(CardMediaTest, ChipCardsAreNotCreated)
{
    EXPECT_EQ(ZsTest::messageOf<NotSupportedException>([&] { medium->create(); }),
              formatMessage(MessageId::FunctionNotSupported));
}

TEST(CardMediaReader, QueriesFollowTheReader)
{
    // The display counts as used in mode 2 alone: the Towitoko row has a display but mode 1, so
    // usesDisplay is false there. A manufacturer found through PC/SC detection matches none of the
    // three brand queries.
    const struct {
        bool keypad;
        bool display;
        int16_t mode;
        int16_t manufacturer;
        bool usesKeypad;
        bool usesDisplay;
        bool kobil;
        bool reinerSct;
        bool towitoko;
    } cases[] = {
        {false, false, 0, AbstractCardReader::kManufacturerUnknown, false, false, false, false,
         false},
        {true, false, 1, AbstractCardReader::kManufacturerKobil, true, false, true, false, false},
        {true, true, 2, AbstractCardReader::kManufacturerReinerSct, true, true, false, true, false},
        {true, true, 1, AbstractCardReader::kManufacturerTowitoko, true, false, false, false, true},
        {true, true, 2, AbstractCardReader::kManufacturerPcscDetected, true, true, false, false,
         false},
    };
    for (const auto& c : cases) {
        ZsTest::SimulatedCardRig rig({"Reader", c.keypad, c.display, c.manufacturer});
        ZsTest::CardScenarioContext context(rig);
        // The mode belongs to the reader, not to the medium, which must report it from there.
        rig.reader()->setPinEntryMode(c.mode);
        auto medium = context.makeMedium();
        EXPECT_EQ(medium->hasKeypad(), c.keypad) << c.manufacturer;
        EXPECT_EQ(medium->hasDisplay(), c.display) << c.manufacturer;
        EXPECT_EQ(medium->isPinEntryOnKeypad(), c.usesKeypad) << c.manufacturer;
        EXPECT_EQ(medium->isDisplayUsed(), c.usesDisplay) << c.manufacturer;
        EXPECT_EQ(medium->getCardReaderManufacturer(), c.manufacturer);
        EXPECT_EQ(medium->isKobilReader(), c.kobil) << c.manufacturer;
        EXPECT_EQ(medium->isReinerSctReader(), c.reinerSct) << c.manufacturer;
        EXPECT_EQ(medium->isTowitokoReader(), c.towitoko) << c.manufacturer;
    }
}

TEST_F(CardMediaTest, TerminalAnswersBecomeExceptionsRepeatsOrResults)
{
    // The same status can mean different things for these commands: 0x6700 becomes a PIN length
    // exception for the first two, but is handed back as a plain result for the third.
    const ByteArray performVerification = ByteArray::fromHex("20180100");
    const ByteArray modifyVerification = ByteArray::fromHex("20190100");
    const ByteArray other = ByteArray::fromHex("20130000");
    // The host is asked between tries, not after the last one. With 0x6402 three times, the first
    // two answers each lead to a request and a repeat, and the third raises, so two requests are
    // expected. With 0x6402 and then 0x9000 there is one request, and the repeat returns 0x9000.
    const struct {
        const char* name;
        ByteArray command;
        std::vector<uint16_t> answers;
        std::string raised; // "" when an answer is returned
        uint16_t returned;
        std::vector<int32_t> mediaRequests;
    } cases[] = {
        {"timeout", other, {0x6400}, std::string(TimeoutException::Name), 0, {}},
        {"secoder timeout", other, {0x6F0C}, std::string(SecoderTimeoutException::Name), 0, {}},
        {"cancel", other, {0x6401}, std::string(PasswordAbortException::Name), 0, {}},
        {"secoder cancel", other, {0x6F01}, std::string(SecoderUserbreakException::Name), 0, {}},
        {"new PINs differ",
         modifyVerification,
         {0x6402, 0x9000},
         "",
         0x9000,
         {PinRequest::NewPinsDiffer}},
        {"card gone", other, {0x6410, 0x9000}, "", 0x9000, {PinRequest::MediumStillMissing}},
        {"new PINs keep differing",
         modifyVerification,
         {0x6402, 0x6402, 0x6402},
         std::string(NewPinNotWellDefinedException::Name),
         0,
         {PinRequest::NewPinsDiffer, PinRequest::NewPinsDiffer}},
        {"card stays gone",
         other,
         {0x6410, 0x64FF, 0x6410},
         std::string(InitMediaException::Name),
         0,
         {PinRequest::MediumStillMissing, PinRequest::MediumStillMissing}},
        {"tries left",
         performVerification,
         {0x63C1},
         std::string(VerificationException::Name),
         0,
         {}},
        {"blocked",
         performVerification,
         {0x6983},
         std::string(AuthenticationBlockedException::Name),
         0,
         {}},
        {"PIN length",
         performVerification,
         {0x6700},
         std::string(PasswordLengthException::Name),
         0,
         {}},
        {"new PIN length",
         modifyVerification,
         {0x6700},
         std::string(PasswordLengthException::Name),
         0,
         {}},
        {"wrong length elsewhere", other, {0x6700}, "", 0x6700, {}},
        {"other status", other, {0x6A80}, "", 0x6A80, {}},
    };
    for (const auto& c : cases) {
        // Each case has its own host and medium, so requests and statuses are counted from zero.
        ZsTest::ScriptedCallbacks host;
        auto own = context.makeMedium(host);
        own->start();
        for (const uint16_t answer : c.answers) {
            reader().scriptTerminalAnswer(answer);
        }
        // Stays 0 when the call raises, which is what the rows with an exception expect.
        uint16_t returned = 0;
        EXPECT_EQ(raisedBy([&] {
                      returned = own->sendTerminalCommand(c.command, kOperation).getStatusWord();
                  }),
                  c.raised)
            << c.name;
        EXPECT_EQ(returned, c.returned) << c.name;
        EXPECT_EQ(host.mediaRequests(), c.mediaRequests) << c.name;
        // The command counts once even when it is repeated. No request gives 5 statuses, one gives
        // 9 and two give 13.
        EXPECT_EQ(std::count(host.statuses().begin(), host.statuses().end(),
                             MediaStatus::PinEntryAtReader),
                  // the command, the start's selection and identity read, and
                  // the identity read and selection of each re-establishment
                  1 + 4 + 4 * host.mediaRequests().size())
            << c.name;
    }
    // The last digit of 0x63C1 is the number of tries left, here 1. The exception carries it, and
    // the medium keeps it for getLastRetryCounter.
    reader().scriptTerminalAnswer(0x63C1);
    EXPECT_EQ(ZsTest::messageOf<VerificationException>(
                  [&] { medium->sendTerminalCommand(performVerification, kOperation); },
                  [](const VerificationException& e) { EXPECT_EQ(e.getRemainingTries(), 1); }),
              formatMessage(MessageId::VerificationError));
    EXPECT_EQ(medium->getLastRetryCounter(), 1);
    // The table shows sendTerminalCommand returning 0x6A80 as a result. The ExpectOk form raises
    // for it instead and puts the caller's text before the text of the status word.
    reader().scriptTerminalAnswer(0x6A80);
    EXPECT_EQ(ZsTest::messageOf<CardCommandException>([&] {
                  medium->sendTerminalCommandExpectOk(other, kOperation, "Terminal failed.");
              }),
              "Terminal failed. " + getStatusWordText(0x6A80));
}

TEST_F(CardMediaTest, ReaderAnswersInPlaceOfTheCardReestablishTheCardWithinTheBound)
{
    const ByteArray read = Apdu::readBinarySfiApdu(TestCard::kPlainFileSfi, 0, 2);
    // One scripted answer stands before the card, so the first read gets 0x6F00 and the repeated
    // read reaches the card and returns its data.
    reader().scriptReaderAnswer(read, 0x6F00);
    // Emptied here so that the later check proves the card itself was reached after the reader's
    // answer.
    card->clearLog();
    EXPECT_EQ(medium->sendCommandExpectOk(read, kOperation, "Reading failed."),
              ByteArray::fromHex("0001"));
    EXPECT_EQ(context.host.mediaRequests(), std::vector<int32_t>{PinRequest::MediumStillMissing});
    ASSERT_FALSE(card->log().empty());
    // As many reader answers as there are tries, so no try reaches the card and the call must give
    // up.
    for (int i = 0; i < ZsTest::CardScenarioContext::kAttempts; ++i) {
        reader().scriptReaderAnswer(read, 0x6F00);
    }
    EXPECT_EQ(ZsTest::messageOf<InitMediaException>([&] { medium->sendCommand(read, kOperation); }),
              formatMessage(MessageId::NoChipcardInserted));
    // The host's list still holds the request from the first read. The failing call therefore adds
    // kAttempts - 1, again one fewer than its tries.
    EXPECT_EQ(context.host.mediaRequests().size(), size_t(ZsTest::CardScenarioContext::kAttempts));
    // Unchecked, the reader's answer is the caller's.
    reader().scriptReaderAnswer(read, 0x6F00);
    const CardResponse unchecked = medium->sendCommandUnchecked(read, kOperation);
    EXPECT_EQ(unchecked.getStatusWord(), 0x6F00);
    // The status word alone does not tell who answered; this flag marks the reader as the source.
    EXPECT_TRUE(unchecked.isFromTerminal());
}

TEST_F(CardMediaTest, UncheckedCommandsReturnEveryAnswerOfTheCard)
{
    const ByteArray wrongPin(std::string_view("0000"));
    const CardResponse response = medium->sendCommandUnchecked(
        Apdu::verifyApdu(TestCard::kCardPinReference, wrongPin), kOperation);
    // The wrong PIN leaves two tries, as the last digit says, yet nothing is raised.
    EXPECT_EQ(response.getStatusWord(), 0x63C2);
    // An unchecked command does not record the retry counter, even though the card has just
    // reported one, so asking for it raises.
    EXPECT_EQ(ZsTest::messageOf<SimpleException>([&] { medium->getLastRetryCounter(); }),
              formatMessage(MessageId::RetryCounterNotSet));
    // The guarded file refuses the read with 0x6982. The medium must hand that back without asking
    // the host for a PIN or starting a verification.
    const CardResponse guarded = medium->sendCommandUnchecked(
        Apdu::readBinarySfiApdu(TestCard::kGuardedFileSfi, 0, 0), kOperation);
    EXPECT_EQ(guarded.getStatusWord(), 0x6982);
    EXPECT_TRUE(context.host.pinRequests().empty());
    EXPECT_EQ(std::count(context.host.statuses().begin(), context.host.statuses().end(),
                         MediaStatus::VerifyBegin),
              0);
}

TEST_F(CardMediaTest, KeypadVerificationIsTriedOnceMoreOnALostCard)
{
    rig.reader()->setPinEntryMode(AbstractCardReader::kPinOnKeypad);
    // The PIN is left empty because its digits are typed on the keypad.
    const ByteArray commandTemplate = Apdu::verifyApdu(TestCard::kCardPinReference, ByteArray());
    const auto verifyOnKeypad = [&] {
        return medium->verifyPinOnReader(commandTemplate, 4, 8, 0, 2, "", 0);
    };
    rig.resetFromOutside();
    // Two entries are queued, one for the try that meets the reset card and one for the try after
    // the card is established again. A leftover entry would supply the right PIN to the wrong-PIN
    // check below.
    rig.scriptKeypad({TestCard::kCardPin, "", 0});
    rig.scriptKeypad({TestCard::kCardPin, "", 0});
    EXPECT_EQ(verifyOnKeypad().getStatusWord(), 0x9000);
    EXPECT_EQ(context.host.mediaRequests(), std::vector<int32_t>{PinRequest::MediumStillMissing});
    rig.scriptKeypad({"0000", "", 0});
    EXPECT_EQ(ZsTest::messageOf<VerificationException>(
                  verifyOnKeypad,
                  [](const VerificationException& e) { EXPECT_EQ(e.getRemainingTries(), 2); }),
              formatMessage(MessageId::VerificationError));
    // Unlike the unchecked command, keypad verification records the counter.
    EXPECT_EQ(medium->getLastRetryCounter(), 2);
    // With the card taken out, the medium cannot be established again, so the correct PIN in the
    // queue does not help.
    rig.remove();
    rig.scriptKeypad({TestCard::kCardPin, "", 0});
    EXPECT_EQ(raisedBy([&] { verifyOnKeypad(); }), std::string(InitMediaException::Name));
}
