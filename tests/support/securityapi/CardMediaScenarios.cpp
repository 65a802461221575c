/*
 * Holds a set of behaviour tests for card media and runs each against different kinds of card. A
 * ScenarioMedium is a table of values and functions that hides what differs between the kinds: how
 * a card is made, how it is identified and how its selection is checked. Each scenario gets a
 * fresh CardScenarioContext, puts a simulated card into the reader rig, scripts the host's or
 * keypad's answers, and then compares the commands, host requests, statuses and pauses that
 * result. Scripting has to come before the call under test, because the callbacks run inside it.
 * After the scenario, runCardMediaScenario searches the traces for the secrets the context has
 * gathered.
 */
#include "support/CardMediaScenarios.h"

#include "CardCommon/CardBaseFunctions.h"
#include "CardCommon/CardBinaryFile.h"
#include "CardCommon/CardRetryPolicy.h"
#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NewPinNotWellDefinedException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"
#include "SeccosCard/SeccosCard.h"

#include "support/ExceptionMessage.h"
#include "support/SeccosCardImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string_view>
#include <utility>

using namespace SecurityApi;
namespace Apdu = SecurityApi::CardBaseFunctions;
using CardSim::Bytes;

namespace ZsTest {

namespace {

constexpr uint8_t kInsVerify = 0x20;
constexpr uint8_t kInsReadBinary = 0xB0;
constexpr uint8_t kInsReadRecord = 0xB2;
constexpr uint8_t kInsGetChallenge = 0x84;
constexpr const char* kOperation = "CardMediaScenario";
constexpr int32_t kPinFormatBlock = 3;
constexpr const char* kNewDigitPin = "135790";

// Reduces a command log to its INS bytes. A command too short to have one counts as 0, so the
// positions still match the log.
std::vector<uint8_t> instructionsOf(const std::vector<Bytes>& log)
{
    std::vector<uint8_t> out;
    for (const Bytes& command : log) {
        out.push_back(command.size() > 1 ? command[1] : 0);
    }
    return out;
}

size_t countInstruction(const std::vector<Bytes>& log, uint8_t ins)
{
    const std::vector<uint8_t> all = instructionsOf(log);
    return static_cast<size_t>(std::count(all.begin(), all.end(), ins));
}

size_t countStatus(const std::vector<int32_t>& statuses, int32_t status)
{
    return static_cast<size_t>(std::count(statuses.begin(), statuses.end(), status));
}

Bytes toBytes(const ByteArray& bytes)
{
    return Bytes(bytes.get(), bytes.get() + bytes.size());
}

// The expected start of the plain file, whose bytes count up from zero: three bytes are 00 01 02.
ByteArray firstBytes(uint32_t count)
{
    ByteArray out;
    for (uint32_t i = 0; i < count; ++i) {
        out.append(static_cast<unsigned char>(i));
    }
    return out;
}

// The file gets the medium's address, so the medium has to live as long as the file is used.
TestCardApplicationFile plainFile(CardMedia& medium)
{
    return TestCardApplicationFile(&medium, TestCard::kPlainFileSfi, "EF_PLAIN");
}

std::string lowered(std::string text)
{
    // std::tolower is undefined for negative values, so the characters pass through it as unsigned
    // char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A command the card's PIN guards is verified once and sent again.
void pinRequestVerifiesOnceAndRepeatsTheCommand(CardScenarioContext& c)
{
    auto card = c.makeCard("CARD-A");
    auto medium = c.startScenarioMedium(card);
    // Starting the medium has already sent commands and reported statuses. Clearing the log and
    // marking the status count leaves only those of the read below.
    card->clearLog();
    const size_t mark = c.host.statuses().size();
    c.host.answerPin(TestCard::kCardPin);
    TestCardApplicationFile guarded(medium.get(), TestCard::kGuardedFileSfi, "EF_GUARDED");
    EXPECT_EQ(guarded.read(0, 7), ByteArray(std::string_view(TestCard::kGuardedContent)));
    // The first read is refused, VERIFY follows, and the same read then succeeds without the
    // caller doing anything.
    EXPECT_EQ(instructionsOf(card->log()),
              (std::vector<uint8_t>{kInsReadBinary, kInsVerify, kInsReadBinary}));
    const std::vector<int32_t> statuses(c.host.statuses().begin() + static_cast<ptrdiff_t>(mark),
                                        c.host.statuses().end());
    // The read reports one status, the VERIFY one more between VerifyBegin and VerifyEnd. The
    // repeated read adds none, so three commands give only two PinEntryAtReader entries.
    EXPECT_EQ(statuses,
              (std::vector<int32_t>{MediaStatus::PinEntryAtReader, MediaStatus::VerifyBegin,
                                    MediaStatus::PinEntryAtReader, MediaStatus::VerifyEnd}));
    EXPECT_EQ(c.host.pinRequests(), std::vector<int32_t>{PinRequest::CurrentPin});
}

// Retry counters and refusals of the card, as the medium hands them on.
void cardAnswersBecomeTriesExceptionsOrResults(CardScenarioContext& c)
{
    auto card = c.makeCard("CARD-A");
    auto medium = c.startScenarioMedium(card);
    // Sent as a plain VERIFY command instead of through the PIN callback, so the wrong PIN costs
    // one of the card's tries and the failure reaches the caller directly.
    const ByteArray wrongPin(std::string_view("0000"));
    EXPECT_EQ(ZsTest::messageOf<VerificationException>(
                  [&] {
                      medium->sendCommand(Apdu::verifyApdu(c.medium.cardPinReference, wrongPin),
                                          kOperation);
                  },
                  [](const VerificationException& e) { EXPECT_EQ(e.getRemainingTries(), 2); }),
              formatMessage(MessageId::VerificationError));
    EXPECT_EQ(medium->getLastRetryCounter(), 2);
    EXPECT_EQ(card->triesLeft(c.medium.cardPinReference), 2);

    const ByteArray read = Apdu::readBinarySfiApdu(TestCard::kPlainFileSfi, 0, 4);
    // For 63Cx the low digit is the number of tries left, so 0x63C5 means five. 0x63C0 still
    // counts as a failed verification with zero tries, while 0x6983 raises the blocked exception.
    // 0x6300 names no counter and comes back as an ordinary result, like the other statuses.
    const struct {
        uint16_t answer;
        int32_t triesLeft; // -1: no verification failure
        bool blocked;
    } cases[] = {
        {0x63C0, 0, false},  {0x63C5, 5, false},  {0x6983, -1, true},
        {0x6300, -1, false}, {0x6A82, -1, false}, {0x6B00, -1, false},
    };
    for (const auto& k : cases) {
        // The status is scripted for a READ BINARY, which shows that the medium judges it by its
        // value and not by the command that caused it.
        card->scriptAnswer({0x00, kInsReadBinary}, CardSim::Response{{}, k.answer});
        try {
            const CardResponse response = medium->sendCommand(read, kOperation);
            EXPECT_EQ(response.getStatusWord(), k.answer);
            // A normal return is right only for rows that expect neither a counter nor a block;
            // without this check a missing exception would go unnoticed.
            EXPECT_TRUE(k.triesLeft < 0 && !k.blocked) << std::hex << k.answer;
        } catch (const VerificationException& e) {
            EXPECT_EQ(e.getRemainingTries(), k.triesLeft) << std::hex << k.answer;
            EXPECT_EQ(medium->getLastRetryCounter(), k.triesLeft) << std::hex << k.answer;
        } catch (const AuthenticationBlockedException& e) {
            EXPECT_TRUE(k.blocked) << std::hex << k.answer;
            EXPECT_EQ(e.getMessage(), formatMessage(MessageId::RetryCounter0));
        }
    }
    // The same status that sendCommand just returned as a result becomes an exception in
    // sendCommandExpectOk.
    card->scriptAnswer({0x00, kInsReadBinary}, CardSim::Response{{}, 0x6A82});
    const std::string message = ZsTest::messageOf<CardCommandException>(
        [&] { medium->sendCommandExpectOk(read, kOperation, "Reading failed."); },
        [](const CardCommandException& e) {
            EXPECT_EQ(e.getCardResponse().getStatusWord(), 0x6A82);
        });
    EXPECT_EQ(message, "Reading failed. " + getStatusWordText(0x6A82));
    // The scripted answer is used up by now, so the same command reaches the file and succeeds.
    EXPECT_EQ(medium->sendCommandExpectOk(read, kOperation, "Reading failed."), firstBytes(4));
}

// A card that refuses again after a good PIN is not verified in a loop.
void secondRefusalAfterGoodPinGoesToTheCaller(CardScenarioContext& c)
{
    auto card = c.makeCard("CARD-A");
    auto medium = c.startScenarioMedium(card);
    card->clearLog();
    // One refusal is for the first read and one for its repeat. The plain file itself asks for no
    // PIN, so both come from the script alone, while the VERIFY between them is answered by the
    // card.
    for (int i = 0; i < 2; ++i) {
        card->scriptAnswer({0x00, kInsReadBinary}, CardSim::Response{{}, 0x6982});
    }
    c.host.answerPin(TestCard::kCardPin);
    const ByteArray read = Apdu::readBinarySfiApdu(TestCard::kPlainFileSfi, 0, 4);
    const std::string message = ZsTest::messageOf<CardCommandException>(
        [&] { medium->sendCommandExpectOk(read, kOperation, "Reading failed."); });
    EXPECT_EQ(message, "Reading failed. " + getStatusWordText(0x6982));
    // There is one VERIFY although the card refused twice, and the second refusal ends in the
    // exception above.
    EXPECT_EQ(instructionsOf(card->log()),
              (std::vector<uint8_t>{kInsReadBinary, kInsVerify, kInsReadBinary}));
    EXPECT_EQ(c.host.pinRequests().size(), 1u);
}

// A different card in the reader never receives the medium's commands:
// the medium asks for its card until the bound, after a cancel, and until
// the card is back.
void swappedCardIsRefusedUntilTheFirstIsBack(CardScenarioContext& c)
{
    // Different identities are what let the medium tell the two cards apart.
    auto first = c.makeCard("CARD-A", 1);
    auto other = c.makeCard("CARD-B", 2);
    auto medium = c.startScenarioMedium(first);
    c.rig.remove();
    c.rig.insert(other);
    first->clearLog();
    TestCardApplicationFile plain = plainFile(*medium);
    EXPECT_EQ(ZsTest::messageOf<InitMediaException>([&] { plain.read(0, 3); }),
              formatMessage(MessageId::NoChipcardInserted));
    // Each attempt asks the host once, but the pauses lie between attempts, so there is one pause
    // fewer than there are requests.
    std::vector<int32_t> requests(CardScenarioContext::kAttempts, PinRequest::MediumStillMissing);
    EXPECT_EQ(c.host.mediaRequests(), requests);
    EXPECT_EQ(c.pauses, CardScenarioContext::kAttempts - 1);

    // A nonzero answer from the host means cancel, which ends the wait with its own exception
    // instead of using up the attempts.
    c.host.answerMedia(1);
    EXPECT_EQ(ZsTest::messageOf<UserBreakException>([&] { plain.read(0, 3); }),
              formatMessage(MessageId::UserCancelledInsertionMedium));
    // The cards are exchanged inside the callback, so the first one is back before the host's
    // answer of 0 lets the medium look again.
    c.host.answerMediaAfter(
        [&] {
            c.rig.remove();
            c.rig.insert(first);
        },
        0);
    EXPECT_EQ(plain.read(0, 3), firstBytes(3));
    // One request belongs to the cancelled read and one to the read that succeeded. The pause
    // count below stays as it was, since in both cases the host gave an answer.
    requests.push_back(PinRequest::InsertCard);
    requests.push_back(PinRequest::InsertCard);
    EXPECT_EQ(c.host.mediaRequests(), requests);
    EXPECT_EQ(c.pauses, CardScenarioContext::kAttempts - 1);

    const Bytes command = toBytes(Apdu::readBinarySfiApdu(TestCard::kPlainFileSfi, 0, 3));
    EXPECT_GT(countInstruction(other->log(), c.medium.identityInstruction),
              0u); // its identity only
    // Compares the whole command, because the test card's identity is read with READ BINARY too
    // and the instruction byte alone would not tell the two apart.
    EXPECT_EQ(std::count(other->log().begin(), other->log().end(), command), 0);
    ASSERT_FALSE(first->log().empty());
    // The interrupted read is repeated as the last command, after the medium has recognised its
    // card.
    EXPECT_EQ(first->log().back(), command);
    EXPECT_EQ(medium->getMediaId(), c.medium.identityOf("CARD-A"));
}

// After a reset from outside the application is selected again first.
void selectionIsRestoredBeforeTheRepeat(CardScenarioContext& c)
{
    auto card = c.makeCard("CARD-A");
    auto medium = c.startScenarioMedium(card);
    // Without this the test could pass on a medium that had never selected the application.
    ASSERT_TRUE(c.medium.applicationSelected(*medium));
    card->clearLog();
    const size_t mark = c.host.statuses().size();
    // The reset happens behind the medium's back: it learns of it only when its next command
    // fails.
    c.rig.resetFromOutside();
    TestCardApplicationFile plain = plainFile(*medium);
    EXPECT_EQ(plain.read(0, 3), firstBytes(3));
    EXPECT_EQ(c.host.mediaRequests(), std::vector<int32_t>{PinRequest::MediumStillMissing});
    const std::vector<Bytes>& log = card->log();
    // An ASSERT and not an EXPECT, because the index log.size() - 2 below would wrap around on a
    // shorter log.
    ASSERT_GE(log.size(), 2u);
    // The order matters: a read by short file identifier refers to the selected application, so
    // the SELECT has to come right before the repeated read.
    EXPECT_EQ(log[log.size() - 2], toBytes(Apdu::selectApplicationApdu(c.medium.applicationId())));
    EXPECT_EQ(log.back(), toBytes(Apdu::readBinarySfiApdu(TestCard::kPlainFileSfi, 0, 3)));
    EXPECT_TRUE(c.medium.applicationSelected(*medium));
    // One status per command: the interrupted try is not reported again.
    const std::vector<int32_t> statuses(c.host.statuses().begin() + static_cast<ptrdiff_t>(mark),
                                        c.host.statuses().end());
    EXPECT_EQ(countStatus(statuses, MediaStatus::PinEntryAtReader), log.size());
}

// A second medium on the reader makes the first re-identify the card.
void secondMediumForcesReset(CardScenarioContext& c)
{
    auto card = c.makeCard("CARD-A");
    auto medium = c.startScenarioMedium(card);
    // The second medium gets a host of its own, so the test can see which of the two is asked.
    ScriptedCallbacks otherHost;
    auto second = c.makeScenarioMedium(otherHost);
    // Constructing a medium is enough to make it the reader's current one; the second is never
    // started.
    EXPECT_EQ(c.rig.reader()->getCardMedia(), second.get());
    card->clearLog();
    const size_t mark = c.host.statuses().size();
    TestCardApplicationFile plain = plainFile(*medium);
    EXPECT_EQ(plain.read(0, 3), firstBytes(3));
    // The request goes to the host of the medium that is being used, and the other host hears
    // nothing.
    EXPECT_EQ(c.host.mediaRequests(), std::vector<int32_t>{PinRequest::InsertCard});
    EXPECT_TRUE(otherHost.mediaRequests().empty());
    EXPECT_EQ(c.rig.reader()->getCardMedia(), medium.get());
    const std::vector<Bytes>& log = card->log();
    ASSERT_GE(log.size(), 3u);
    // The first command reads or leads to the card's identity, since the medium cannot assume the
    // card is unchanged after another medium held the reader.
    EXPECT_EQ(log.front(), toBytes(c.medium.identityFirstCommand()));
    EXPECT_EQ(log[log.size() - 2], toBytes(Apdu::selectApplicationApdu(c.medium.applicationId())));
    const std::vector<int32_t> statuses(c.host.statuses().begin() + static_cast<ptrdiff_t>(mark),
                                        c.host.statuses().end());
    EXPECT_EQ(countStatus(statuses, MediaStatus::PinEntryAtReader), log.size());
    // The second medium is no longer the current one, so its end leaves the first registered.
    // Destroying the current medium afterwards clears the reader's pointer.
    second.reset();
    EXPECT_EQ(c.rig.reader()->getCardMedia(), medium.get());
    medium.reset();
    EXPECT_EQ(c.rig.reader()->getCardMedia(), nullptr);
}

// With an empty reader, start gives up with an InitMediaException. The host is asked kAttempts - 1
// times, first to insert a card and then told that it is still missing. That is one request fewer
// than for a swapped card, with the same number of pauses.
void startWithoutCardEndsWithinItsBound(CardScenarioContext& c)
{
    auto medium = c.makeScenarioMedium();
    EXPECT_FALSE(ZsTest::messageOf<InitMediaException>([&] { medium->start(); }).empty());
    std::vector<int32_t> expected(CardScenarioContext::kAttempts - 1,
                                  PinRequest::MediumStillMissing);
    expected.front() = PinRequest::InsertCard;
    EXPECT_EQ(c.host.mediaRequests(), expected);
    EXPECT_EQ(c.pauses, CardScenarioContext::kAttempts - 1);
}

// A cancelled start leaves the medium usable: the second start on the same object finds the card
// that is inserted during the callback. Both requests are InsertCard because each start begins its
// asking anew.
void startWaitsForTheCardOrItsCancel(CardScenarioContext& c)
{
    auto medium = c.makeScenarioMedium();
    c.host.answerMedia(1);
    EXPECT_EQ(ZsTest::messageOf<UserBreakException>([&] { medium->start(); }),
              formatMessage(MessageId::UserCancelledInsertionMedium));
    c.host.answerMediaAfter([&] { c.rig.insert(c.makeCard("CARD-A")); }, 0);
    medium->start();
    EXPECT_EQ(medium->getMediaId(), c.medium.identityOf("CARD-A"));
    EXPECT_EQ(c.host.mediaRequests(),
              (std::vector<int32_t>{PinRequest::InsertCard, PinRequest::InsertCard}));
    EXPECT_TRUE(c.medium.identitySelected(*medium)); // the identity was read last
}

// The PIN typed on the keypad: a wrong one is asked again, a cancel ends.
void pinOnKeypadIsAskedAgainUntilRightOrCancelled(CardScenarioContext& c)
{
    auto card = c.makeCard("CARD-A");
    // The entry mode is set on the reader before the medium is made and started, and the ASSERT
    // below checks that the medium goes by it.
    c.rig.reader()->setPinEntryMode(AbstractCardReader::kPinOnKeypad);
    auto medium = c.startScenarioMedium(card);
    ASSERT_TRUE(medium->isPinEntryOnKeypad());
    // The entries are used up in order. The first field is the typed PIN, the second a new PIN,
    // and the third a status the reader returns; 0 leaves the answer to the card.
    c.rig.scriptKeypad({"0000", "", 0});
    c.rig.scriptKeypad({TestCard::kCardPin, "", 0});
    const size_t mark = c.host.statuses().size();
    TestCardApplicationFile guarded(medium.get(), TestCard::kGuardedFileSfi, "EF_GUARDED");
    EXPECT_EQ(guarded.read(0, 7), ByteArray(std::string_view(TestCard::kGuardedContent)));
    // The host never gets to supply a PIN here; it is only told, through media requests, what the
    // user should do at the reader.
    EXPECT_TRUE(c.host.pinRequests().empty());
    // A medium that announces each keypad entry does so for both tries.
    EXPECT_EQ(c.host.mediaRequests(),
              c.medium.announcesKeypadEntry
                  ? (std::vector<int32_t>{PinRequest::CurrentPin, PinRequest::CurrentPinAgain,
                                          PinRequest::CurrentPin})
                  : std::vector<int32_t>{PinRequest::CurrentPinAgain});
    const std::vector<int32_t> statuses(c.host.statuses().begin() + static_cast<ptrdiff_t>(mark),
                                        c.host.statuses().end());
    // The two PinEntryAtReader entries between VerifyBegin and VerifyEnd are the wrong and the
    // right try. The whole sequence counts as one verification, and the repeated read adds no
    // status.
    EXPECT_EQ(statuses,
              (std::vector<int32_t>{MediaStatus::PinEntryAtReader, MediaStatus::VerifyBegin,
                                    MediaStatus::PinEntryAtReader, MediaStatus::PinEntryAtReader,
                                    MediaStatus::VerifyEnd}));
    // The wrong PIN had taken one try, and the right one set the counter back to three.
    EXPECT_EQ(card->triesLeft(c.medium.cardPinReference), 3);

    // The reset makes the card forget the verified PIN, so the same read has to ask for it again
    // and meets the cancel scripted next.
    c.rig.resetFromOutside();
    c.rig.scriptKeypad({"", "", 0x6401});
    EXPECT_EQ(ZsTest::messageOf<PasswordAbortException>([&] { guarded.read(0, 7); }),
              formatMessage(MessageId::UserCancelledTransaction));
}

// New PINs typed differently are asked again, within the bound.
void newPinsThatDifferOnTheKeypadAreAskedAgain(CardScenarioContext& c)
{
    // The PIN is watched for in two forms: as typed, and as it begins in a format 2 PIN block,
    // where 2 is the format and 6 the number of digits. For 135790 the block starts 26 13 57 90.
    c.secrets.push_back(kNewDigitPin);
    c.secrets.push_back(std::string("26") + kNewDigitPin);
    auto card = c.makeCard("CARD-A");
    c.rig.reader()->setPinEntryMode(AbstractCardReader::kPinOnKeypad);
    auto medium = c.startScenarioMedium(card);
    // Room for both PIN blocks, as a PC/SC keypad reader needs it.
    const ByteArray change =
        Apdu::changeReferenceDataFormat2Apdu(TestCard::kDigitPinReference, "", "");
    // Used for three outcomes: success after one mismatch, a wrong old PIN, and giving up after
    // too many mismatches.
    const auto changeOnKeypad = [&] {
        return medium->modifyPinOnReader(change, 4, 8, 0, 8, kPinFormatBlock, "", 0, 0, 0);
    };
    // Status 0x6402 reports that the new PIN and its repetition differ. The medium tells the host
    // and starts the entry again, which takes the second script.
    c.rig.scriptKeypad({TestCard::kDigitPin, kNewDigitPin, 0x6402});
    c.rig.scriptKeypad({TestCard::kDigitPin, kNewDigitPin, 0});
    EXPECT_EQ(changeOnKeypad().getStatusWord(), 0x9000);
    EXPECT_EQ(c.host.mediaRequests(), std::vector<int32_t>{PinRequest::NewPinsDiffer});
    // Verifying with the new PIN proves that the card really took the change and did not just
    // answer 9000.
    EXPECT_EQ(medium
                  ->sendCommand(Apdu::verifyFormat2Apdu(TestCard::kDigitPinReference, kNewDigitPin),
                                kOperation)
                  .getStatusWord(),
              0x9000);

    // The old PIN is wrong now, so the card counts a failed try. This ends the change at once with
    // an exception instead of another entry.
    c.rig.scriptKeypad({"999999", TestCard::kDigitPin, 0});
    EXPECT_EQ(ZsTest::messageOf<VerificationException>(
                  changeOnKeypad,
                  [](const VerificationException& e) { EXPECT_EQ(e.getRemainingTries(), 2); }),
              formatMessage(MessageId::ModificationPinFailed));

    for (int i = 0; i < CardScenarioContext::kAttempts; ++i) {
        c.rig.scriptKeypad({TestCard::kDigitPin, kNewDigitPin, 0x6402});
    }
    // Requests and pauses add up over the whole context, so the checks below compare differences.
    const int32_t pausesBefore = c.pauses;
    const size_t requestsBefore = c.host.mediaRequests().size();
    EXPECT_EQ(ZsTest::messageOf<NewPinNotWellDefinedException>(changeOnKeypad),
              formatMessage(MessageId::NewPinNotUnique));
    // No request follows the last failed entry, and there is one pause fewer than there are
    // requests. With a bound of four that would be three requests and two pauses.
    EXPECT_EQ(c.host.mediaRequests().size() - requestsBefore,
              size_t(CardScenarioContext::kAttempts - 1));
    EXPECT_EQ(c.pauses - pausesBefore, CardScenarioContext::kAttempts - 2);
}

// Message keys are made of the card's challenges.
void messageKeysComeFromChallenges(CardScenarioContext& c)
{
    auto card = c.makeCard("CARD-A", 42);
    // The twin has the same seed and so gives the same challenges as the card in the reader.
    // Asking it directly yields the expected key without touching the card or its log. The two
    // stay in step only as long as both are asked equally often.
    auto twin = c.makeCard("CARD-T", 42);
    auto medium = c.startScenarioMedium(card);
    TestCardHybridEncrypter encrypter(medium.get());
    // Each challenge gives eight bytes: two make a 16-byte key and four a 32-byte key. Kind 7
    // shows that a value other than 0 and 1 gets the short key.
    const struct {
        int32_t kind;
        size_t commands;
        uint32_t length;
    } cases[] = {{1, 2, 16}, {0, 4, 32}, {7, 2, 16}};
    for (const auto& k : cases) {
        card->clearLog();
        ByteArray expected;
        for (size_t i = 0; i < k.commands; ++i) {
            const Bytes part = twin->transmit(toBytes(Apdu::getChallengeApdu())).data;
            expected.append(ByteArray(part.data(), static_cast<uint32_t>(part.size())));
            // Each challenge is recorded on its own and not the joined key, because a trace line
            // would show one card answer at a time and a search for the whole key would miss it.
            c.secrets.push_back(
                ByteArray(part.data(), static_cast<uint32_t>(part.size())).toHexString());
        }
        const ByteArray key = encrypter.generateMessageKey(k.kind);
        EXPECT_EQ(countInstruction(card->log(), kInsGetChallenge), k.commands) << k.kind;
        // Together with the count above, this shows that nothing but challenges was sent.
        EXPECT_EQ(card->log().size(), k.commands) << k.kind;
        EXPECT_EQ(key.size(), k.length) << k.kind;
        EXPECT_TRUE(key.isSensitive()) << k.kind;
        EXPECT_EQ(key, expected) << k.kind;
    }
    // The twin was not asked for this key, so there is no expected value; its two halves are taken
    // from the key itself and watched for like the challenges before.
    const ByteArray standard = encrypter.makeMessageKey();
    EXPECT_EQ(standard.size(), 16u);
    EXPECT_TRUE(standard.isSensitive());
    c.secrets.push_back(standard.subArray(0, 8).toHexString());
    c.secrets.push_back(standard.subArray(8, 8).toHexString());
}

// Refuses the first challenge for both key lengths. The log must then hold a single command,
// although the keys need four and two: generation stops at the first failure and returns no
// partial key.
void refusedChallengeFailsWithTheStatusText(CardScenarioContext& c)
{
    auto card = c.makeCard("CARD-A");
    auto medium = c.startScenarioMedium(card);
    TestCardHybridEncrypter encrypter(medium.get());
    for (const int32_t kind : {0, 1}) {
        card->clearLog();
        card->scriptAnswer({0x00, kInsGetChallenge}, CardSim::Response{{}, 0x6D00});
        EXPECT_EQ(ZsTest::messageOf<CardCommandException>(
                      [&] { encrypter.generateMessageKey(kind); },
                      [](const CardCommandException& e) {
                          EXPECT_EQ(e.getCardResponse().getStatusWord(), 0x6D00);
                      }),
                  formatMessageWithStatusText(MessageId::GeneratingMessageKeyFailed, 0x6D00))
            << kind;
        EXPECT_EQ(card->log().size(), 1u) << kind;
    }
    // The check above only compares with the formatter's own output. This one makes sure that the
    // output really contains the text of the status word.
    EXPECT_NE(formatMessageWithStatusText(MessageId::GeneratingMessageKeyFailed, 0x6D00)
                  .find(getStatusWordText(0x6D00)),
              std::string::npos);
}

} // namespace

namespace {

std::unique_ptr<CardMedia> makeTestCardMedium(HeapObjectPtr<AbstractCardReader> reader,
                                              const CallBackContainer& callbacks)
{
    return std::make_unique<TestCardMedia>(std::move(reader), callbacks);
}

// The cast is to a reference, so a medium of another kind throws std::bad_cast instead of giving a
// null pointer.
const TestCardMedia& asTestCardMedium(const CardMedia& medium)
{
    return dynamic_cast<const TestCardMedia&>(medium);
}

// Twelve digits made of the identity, for the SECCOS card number.
std::string cardNumberOf(const std::string& identity)
{
    // Hashes the identity character by character in unsigned arithmetic, which may wrap without
    // harm. The same identity gives the same number in each run, so a card and its expected
    // identity agree.
    uint64_t hash = 14695981039346656037ULL;
    for (const char ch : identity) {
        hash = (hash ^ static_cast<uint8_t>(ch)) * 1099511628211ULL;
    }
    // The remainder has at most twelve digits and is filled up with leading zeros: 42 becomes
    // "000000000042".
    std::string digits = std::to_string(hash % 1000000000000ULL);
    digits.insert(0, 12 - digits.size(), '0');
    return digits;
}

// Shared by makeSeccosCard and seccosIdentityOf, so the card and the identity expected of it come
// from the same card number.
SeccosImage::Options seccosOptions(const std::string& identity, uint32_t seed)
{
    SeccosImage::Options options;
    options.generation = 5;
    options.cardPin = TestCard::kCardPin;
    options.cardPuk = TestCard::kCardPuk;
    options.cardNumber = cardNumberOf(identity);
    options.seed = seed;
    return options;
}

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Adds to a SECCOS card what the scenarios expect of a test card: the counting file, the file
// guarded by the card PIN, and the digit PIN. They use the same short file identifiers and PIN
// reference as on the test card, so the scenarios need not know which card they run on.
std::shared_ptr<CardSim::SimulatedCard> makeSeccosCard(const std::string& identity, uint32_t seed,
                                                       std::vector<std::string>& secrets)
{
    const SeccosImage::Options options = seccosOptions(identity, seed);
    auto card = SeccosImage::make(options);
    const uint16_t application = SeccosImage::kStdApplication;
    // The contents must match firstBytes, which the scenarios compare their reads with.
    Bytes counting(TestCard::kPlainFileLength);
    for (size_t i = 0; i < counting.size(); ++i) {
        counting[i] = static_cast<uint8_t>(i);
    }
    card->addTransparentFile(application, TestCard::kPlainFile, TestCard::kPlainFileSfi, counting);
    card->addTransparentFile(application, TestCard::kGuardedFile, TestCard::kGuardedFileSfi,
                             bytesOf(TestCard::kGuardedContent), SeccosImage::kCardPinReference);
    card->addPin(TestCard::kDigitPinReference,
                 {bytesOf(TestCard::kDigitPin), true, 3, 3, bytesOf(TestCard::kCardPuk)});
    // The card number is bytes 3 to 8 of the medium id.
    secrets.push_back(options.cardNumber);
    return card;
}

ByteArray seccosIdentityOf(const std::string& identity)
{
    const Bytes id = SeccosImage::mediumId(seccosOptions(identity, 1));
    return ByteArray(id.data(), static_cast<uint32_t>(id.size()));
}

ByteArray seccosApplicationId()
{
    return ByteArray::fromHex("D2760000254E500100");
}

std::unique_ptr<CardMedia> makeSeccosMedium(HeapObjectPtr<AbstractCardReader> reader,
                                            const CallBackContainer& callbacks)
{
    return std::make_unique<SeccosCard>(std::move(reader), callbacks, true, "card PIN",
                                        "signature PIN", "TAN PIN", "card PUK", "signature PUK");
}

// Serves as both selection checks of the SECCOS table, because the identity is read in the same
// application the scenarios work in.
bool seccosInStdApplication(const CardMedia& medium)
{
    return dynamic_cast<const SeccosCard&>(medium).getSelectedApplication() ==
           SeccosCard::StdApplication;
}

} // namespace

const ScenarioMedium& testCardMedium()
{
    // The values are matched to the struct by position, so their order must follow its
    // declaration. The table is built on first use and lives until the program ends, which lets
    // scenarioMedia keep pointers to it.
    static const ScenarioMedium medium{
        "TestCard",
        TestCard::kCardPinReference,
        &TestCard::applicationId,
        [] { return Apdu::selectMfApdu(); },
        kInsReadBinary,
        false,
        [](const std::string& identity, uint32_t seed, std::vector<std::string>&) {
            return TestCard::make(identity, seed);
        },
        &TestCard::identityOf,
        &makeTestCardMedium,
        [](const CardMedia& m) { return asTestCardMedium(m).isApplicationSelected(); },
        [](const CardMedia& m) { return asTestCardMedium(m).isMfSelected(); },
    };
    return medium;
}

// The identity of a SECCOS card is its medium id, read by record in the
// standard application; its card PIN is announced before each keypad entry.
const ScenarioMedium& seccosMedium()
{
    static const ScenarioMedium medium{
        "Seccos",
        SeccosImage::kCardPinReference,
        &seccosApplicationId,
        [] { return Apdu::selectApplicationApdu(seccosApplicationId()); },
        kInsReadRecord,
        true,
        &makeSeccosCard,
        &seccosIdentityOf,
        &makeSeccosMedium,
        &seccosInStdApplication,
        &seccosInStdApplication,
    };
    return medium;
}

// Lists the media the scenarios can run on; a new kind of card needs a table like the two above
// and an entry here.
const std::vector<const ScenarioMedium*>& scenarioMedia()
{
    static const std::vector<const ScenarioMedium*> media = {&testCardMedium(), &seccosMedium()};
    return media;
}

// Starts the list of secrets with the codes shared by both kinds of card. The card PIN is also
// listed as hex of its characters, the digit PIN also as the start of its PIN block, since a
// traced command would show them in that form.
CardScenarioContext::CardScenarioContext(CardReaderRig& rigUnderTest,
                                         const ScenarioMedium& scenarioMedium)
    : rig(rigUnderTest),
      medium(scenarioMedium), secrets{TestCard::kCardPin,
                                      ByteArray(std::string_view(TestCard::kCardPin)).toHexString(),
                                      TestCard::kCardPuk, TestCard::kDigitPin,
                                      std::string("26") + TestCard::kDigitPin}
{
}

// Hands over the secrets list so that the card maker can add its own, as the SECCOS one does with
// the card number.
std::shared_ptr<CardSim::SimulatedCard> CardScenarioContext::makeCard(const std::string& identity,
                                                                      uint32_t seed)
{
    return medium.makeCard(identity, seed, secrets);
}

std::unique_ptr<TestCardMedia> CardScenarioContext::makeMedium()
{
    return makeMedium(host);
}

// Makes a TestCardMedia whatever the scenario medium is, for tests that need the concrete type;
// makeScenarioMedium goes through the table instead.
std::unique_ptr<TestCardMedia> CardScenarioContext::makeMedium(ScriptedCallbacks& mediumHost)
{
    auto made = std::make_unique<TestCardMedia>(rig.reader(), mediumHost.container());
    // The wait function only counts, so the 500 milliseconds never pass. It captures this context,
    // which therefore has to outlive the medium.
    made->setRetryPolicy(CardRetryPolicy(kAttempts, std::chrono::milliseconds(500),
                                         [this](std::chrono::milliseconds) { ++pauses; }));
    return made;
}

std::unique_ptr<TestCardMedia>
CardScenarioContext::startOn(std::shared_ptr<CardSim::SimulatedCard> card)
{
    rig.insert(std::move(card));
    auto made = makeMedium();
    made->start();
    made->selectStdApplication();
    return made;
}

std::unique_ptr<CardMedia> CardScenarioContext::makeScenarioMedium()
{
    return makeScenarioMedium(host);
}

std::unique_ptr<CardMedia> CardScenarioContext::makeScenarioMedium(ScriptedCallbacks& mediumHost)
{
    // Takes the host as a parameter so that two media on one reader can answer to different hosts,
    // while their pauses go into the same count.
    auto made = medium.make(rig.reader(), mediumHost.container());
    made->setRetryPolicy(CardRetryPolicy(kAttempts, std::chrono::milliseconds(500),
                                         [this](std::chrono::milliseconds) { ++pauses; }));
    return made;
}

std::unique_ptr<CardMedia>
CardScenarioContext::startScenarioMedium(std::shared_ptr<CardSim::SimulatedCard> card)
{
    // The card has to be in the reader before start, which would otherwise ask the host for it.
    // Callers that keep their own pointer can go on reading the card's log.
    rig.insert(std::move(card));
    auto made = makeScenarioMedium();
    // start identifies the card, and only then is the application selected that the scenarios read
    // from.
    made->start();
    made->selectStdApplication();
    return made;
}

// A scenario runs only if it is listed here; the name identifies it to the caller.
const std::vector<CardMediaScenario>& cardMediaScenarios()
{
    static const std::vector<CardMediaScenario> scenarios = {
        {"PinRequestVerifiesOnceAndRepeatsTheCommand", &pinRequestVerifiesOnceAndRepeatsTheCommand},
        {"CardAnswersBecomeTriesExceptionsOrResults", &cardAnswersBecomeTriesExceptionsOrResults},
        {"SecondRefusalAfterGoodPinGoesToTheCaller", &secondRefusalAfterGoodPinGoesToTheCaller},
        {"SwappedCardIsRefusedUntilTheFirstIsBack", &swappedCardIsRefusedUntilTheFirstIsBack},
        {"SelectionIsRestoredBeforeTheRepeat", &selectionIsRestoredBeforeTheRepeat},
        {"SecondMediumForcesReset", &secondMediumForcesReset},
        {"StartWithoutCardEndsWithinItsBound", &startWithoutCardEndsWithinItsBound},
        {"StartWaitsForTheCardOrItsCancel", &startWaitsForTheCardOrItsCancel},
        {"PinOnKeypadIsAskedAgainUntilRightOrCancelled",
         &pinOnKeypadIsAskedAgainUntilRightOrCancelled},
        {"NewPinsThatDifferOnTheKeypadAreAskedAgain", &newPinsThatDifferOnTheKeypadAreAskedAgain},
        {"MessageKeysComeFromChallenges", &messageKeysComeFromChallenges},
        {"RefusedChallengeFailsWithTheStatusText", &refusedChallengeFailsWithTheStatusText},
    };
    return scenarios;
}

namespace {

// The text with the digits of every "0x" number taken out.
std::string withoutHexNumbers(const std::string& text)
{
    std::string kept;
    for (size_t i = 0; i < text.size(); ++i) {
        kept += text[i];
        // Looks for a small x, so the text must be in lower case already. The "0x" itself stays
        // and the hex digits after it go: "hcard=0x61c74711 ok" becomes "hcard=0x ok".
        if (text[i] == 'x' && i > 0 && text[i - 1] == '0') {
            // Looks one character ahead, so that the outer loop goes on with the first character
            // that is not a hex digit.
            while (i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
                ++i;
            }
        }
    }
    return kept;
}

} // namespace

// Runs one scenario in a context of its own, so no secrets, requests or pauses carry over from
// another, and then searches the traces of both the reader and the host.
void runCardMediaScenario(const CardMediaScenario& scenario, CardReaderRig& rig,
                          const ScenarioMedium& medium)
{
    CardScenarioContext context(rig, medium);
    scenario.run(context);
    std::vector<std::string> lines = rig.traceLines();
    lines.insert(lines.end(), context.host.traceLines().begin(), context.host.traceLines().end());
    // Handles and return codes are traced as "0x" numbers: a random card handle
    // may hold the digits of a PIN by chance ("hCard=0x61C74711"), and no
    // secret is ever traced in that form, so they are left out of the search.
    for (const std::string& line : lines) {
        // Both sides are put in lower case, so hex digits match however they were written.
        // Lowering comes first because withoutHexNumbers depends on it.
        const std::string text = withoutHexNumbers(lowered(line));
        // The list now includes what the scenario added while it ran, such as new PINs and
        // challenges. A secret must not be empty, since an empty text is found in each line.
        for (const std::string& secret : context.secrets) {
            EXPECT_EQ(text.find(lowered(secret)), std::string::npos)
                << "trace line holds a secret: " << line;
        }
    }
}

} // namespace ZsTest
