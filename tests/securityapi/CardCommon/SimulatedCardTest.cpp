/*
 * Exercises a simulated chip card and its reader with the command builders of CardBaseFunctions.
 * makeCard builds a small file system with two PINs, and the fixture puts that card in a slot
 * which the reader watches. Commands go through the reader to the card, and the tests check status
 * words and data, or the exception raised when the card or the keypad gives no usable answer. Most
 * state lives in the card (selection, verified PINs, try counters, log), so the order of commands
 * within a test matters. Each test gets a new card, slot, logger and reader from the fixture.
 */
#include "CardCommon/CardBaseFunctions.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NewPinNotWellDefinedException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Objects/HeapObjectPtr.h"

#include "cardsim/CommandApdu.h"
#include "support/ExceptionMessage.h"
#include "support/RecordingLogger.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace SecurityApi;
namespace Apdu = SecurityApi::CardBaseFunctions;
using CardSim::Bytes;
using ZsTest::KeypadOutcome;

namespace {

// Reference of the PIN whose characters are sent as they are. It guards the file with SFI 2.
constexpr uint8_t kPlainPin = 0x81;
// Reference of the PIN that the tests present through the Format 2 commands.
constexpr uint8_t kDigitPin = 0x82;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Both PINs start with three tries and have a PUK of their own. Tests that build a second card get
// the same files and PINs, so only identity and seed tell the cards apart.
std::shared_ptr<CardSim::SimulatedCard> makeCard(const std::string& identity, uint32_t seed)
{
    auto card = std::make_shared<CardSim::SimulatedCard>(identity, seed);
    card->addDedicatedFile(CardSim::SimulatedCard::kMasterFile, 0xA600, {0xD2, 0x76, 0x00, 0x01});
    Bytes content(300);
    for (size_t i = 0; i < content.size(); ++i) {
        // Each byte holds its own offset modulo 256, so a read shows where it started: three bytes
        // from offset 2 must be 02 03 04.
        content[i] = static_cast<uint8_t>(i);
    }
    card->addTransparentFile(0xA600, 0xA601, 1, content);
    card->addTransparentFile(0xA600, 0xA602, 2, bytesOf("guarded"), kPlainPin);
    card->addRecordFile(0xA600, 0xA603, 3, {bytesOf("one"), bytesOf("two")});
    card->addPin(kPlainPin, {bytesOf("1234"), false, 3, 3, bytesOf("99999999")});
    card->addPin(kDigitPin, {bytesOf("123456"), true, 3, 3, bytesOf("87654321")});
    return card;
}

// Gives each test a reader with a card already inserted. The members are constructed in the order
// of their declaration, so slot must stay above reader, whose initializer uses it.
class SimulatedCardTest : public ::testing::Test {
protected:
    SimulatedCardTest() : reader(makeHeapObject<ZsTest::SimulatedCardReader>(slot, options()))
    {
        reader->setLogger(logger);
        slot.insert(card);
    }

    static ZsTest::SimulatedCardReader::Options options() { return {"Reader", true, true}; }

    // Gives the status word alone. An exception from the reader passes through to the test.
    uint16_t send(const ByteArray& command)
    {
        return reader->sendCardCommand(command, "test").getStatusWord();
    }
    // Gives the data alone and drops the status word, so a caller who needs both sends the command
    // twice, as the read past the end of the file does.
    ByteArray data(const ByteArray& command)
    {
        return reader->sendCardCommand(command, "test").getData();
    }

    // ChallengesFollowTheSeed builds its twin with the same seed 7; change both together.
    std::shared_ptr<CardSim::SimulatedCard> card = makeCard("CARD-A", 7);
    CardSim::CardSlot slot;
    HeapObjectPtr<ZsTest::RecordingLogger> logger = makeHeapObject<ZsTest::RecordingLogger>();
    HeapObjectPtr<ZsTest::SimulatedCardReader> reader;
};

} // namespace

TEST(CommandApdu, TakesShortAndExtendedFormsApart)
{
    // The length rules at work: a short Le of 00 means 256, the extended Le 01 2C is 300 and the
    // extended Le 00 00 means 65536. The refused forms are a header of three bytes, an Lc of 3
    // with one byte behind it, and a 00 followed by a single byte, too little for an extended
    // length.
    const struct {
        const char* name;
        Bytes bytes;
        bool valid;
        size_t dataLength;
        std::optional<uint32_t> le;
    } cases[] = {
        {"case1", {0x00, 0xA4, 0x00, 0x0C}, true, 0, std::nullopt},
        {"case2", {0x00, 0xB0, 0x00, 0x00, 0x00}, true, 0, 256},
        {"case3", {0x00, 0xD6, 0x00, 0x00, 0x01, 0xAA}, true, 1, std::nullopt},
        {"case4", {0x00, 0x88, 0x00, 0x00, 0x01, 0xAA, 0x08}, true, 1, 8},
        {"case2ext", {0x00, 0xB0, 0x00, 0x00, 0x00, 0x01, 0x2C}, true, 0, 300},
        {"case4ext", {0x00, 0x2A, 0x80, 0x86, 0x00, 0x00, 0x01, 0x81, 0x00, 0x00}, true, 1, 65536},
        {"short", {0x00, 0xB0, 0x00}, false, 0, std::nullopt},
        {"lcTooBig", {0x00, 0xD6, 0x00, 0x00, 0x03, 0xAA}, false, 0, std::nullopt},
        {"lcZero", {0x00, 0xD6, 0x00, 0x00, 0x00, 0xAA}, false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto apdu = CardSim::CommandApdu::parse(c.bytes);
        // Stops at the first wrong verdict. Refused commands leave no value, so the fields are
        // compared only when there is one.
        ASSERT_EQ(apdu.has_value(), c.valid) << c.name;
        if (apdu) {
            EXPECT_EQ(apdu->data.size(), c.dataLength) << c.name;
            EXPECT_EQ(apdu->le, c.le) << c.name;
        }
    }
}

TEST_F(SimulatedCardTest, SelectsAndReadsFilesBySelectionAndSfi)
{
    EXPECT_EQ(send(Apdu::selectApplicationApdu(ByteArray::fromHex("D2760001"))), 0x9000);
    EXPECT_EQ(send(Apdu::selectEfApdu(ByteArray::fromHex("A601"))), 0x9000);
    EXPECT_EQ(data(Apdu::readBinaryApdu(0x0100, 0x7D)).size(), 44u); // 300 - 256
    // 0x7D asks for 125 bytes where 44 are left. The card delivers those 44 and reports the early
    // end with the warning 0x6282 instead of an error.
    EXPECT_EQ(send(Apdu::readBinaryApdu(0x0100, 0x7D)), 0x6282);
    EXPECT_EQ(data(Apdu::readBinarySfiApdu(1, 2, 3)), ByteArray::fromHex("020304"));
    EXPECT_EQ(send(Apdu::updateBinarySfiApdu(1, 0, ByteArray::fromHex("FFEE"))), 0x9000);
    // A601 is still the selected file, and it is the one with SFI 1, so the update by SFI shows
    // here: two new bytes, then the old 02 at offset 2.
    EXPECT_EQ(data(Apdu::readBinaryApdu(0, 3)), ByteArray::fromHex("FFEE02"));
    EXPECT_EQ(data(Apdu::readRecordApdu(3, 2, 0)), ByteArray(std::string_view("two")));
    EXPECT_EQ(send(Apdu::updateRecordApdu(3, 1, ByteArray(std::string_view("uno")))), 0x9000);
    EXPECT_EQ(data(Apdu::readRecordApdu(3, 1, 0)), ByteArray(std::string_view("uno")));
    // Records count from 1 and the file has two, so record 3 is not found.
    EXPECT_EQ(send(Apdu::readRecordApdu(3, 3, 0)), 0x6A83);
    EXPECT_EQ(send(Apdu::readRecordApdu(1, 1, 0)), 0x6981);    // transparent file
    EXPECT_EQ(send(Apdu::readBinarySfiApdu(3, 0, 0)), 0x6981); // record file
    EXPECT_EQ(send(Apdu::selectEfApdu(ByteArray::fromHex("A6FF"))), 0x6A82);
    // Leaves the application, so the next read by SFI searches under the master file.
    EXPECT_EQ(send(Apdu::selectMfApdu()), 0x9000);
    EXPECT_EQ(send(Apdu::readBinarySfiApdu(1, 0, 1)), 0x6A82); // SFI of another DF
    EXPECT_EQ(send(Apdu::psoComputeDigitalSignatureApdu()), 0x6D00);
}

TEST_F(SimulatedCardTest, PinGuardedFileNeedsVerification)
{
    EXPECT_EQ(send(Apdu::selectApplicationApdu(ByteArray::fromHex("D2760001"))), 0x9000);
    EXPECT_EQ(send(Apdu::readBinarySfiApdu(2, 0, 0)), 0x6982);
    // The last digit of 63Cx is the number of tries left, here two of three.
    EXPECT_EQ(send(Apdu::verifyApdu(kPlainPin, ByteArray(std::string_view("1111")))), 0x63C2);
    EXPECT_EQ(card->triesLeft(kPlainPin), 2);
    // A verify command without data only asks for the state: the answer is still two tries, so
    // none was spent.
    EXPECT_EQ(send(Apdu::verifyApdu(kPlainPin, ByteArray())), 0x63C2);
    EXPECT_EQ(send(Apdu::verifyApdu(kPlainPin, ByteArray(std::string_view("1234")))), 0x9000);
    // The right PIN sets the counter back to its full three tries.
    EXPECT_EQ(card->triesLeft(kPlainPin), 3);
    EXPECT_EQ(data(Apdu::readBinarySfiApdu(2, 0, 0)), ByteArray(std::string_view("guarded")));
    // A reset drops both the selection and the verified state, so the application is selected anew
    // before the guarded file refuses the read again.
    reader->resetCard();
    EXPECT_EQ(send(Apdu::selectApplicationApdu(ByteArray::fromHex("D2760001"))), 0x9000);
    EXPECT_EQ(send(Apdu::readBinarySfiApdu(2, 0, 0)), 0x6982);
}

TEST_F(SimulatedCardTest, Format2PinIsVerifiedChangedBlockedAndReset)
{
    EXPECT_EQ(send(Apdu::verifyFormat2Apdu(kDigitPin, "123456")), 0x9000);
    EXPECT_EQ(send(Apdu::changeReferenceDataFormat2Apdu(kDigitPin, "123456", "24680")), 0x9000);
    EXPECT_EQ(send(Apdu::verifyFormat2Apdu(kDigitPin, "123456")), 0x63C2);
    EXPECT_EQ(send(Apdu::verifyFormat2Apdu(kDigitPin, "1")), 0x63C1);
    // The third wrong PIN in a row uses up the last try and is answered with 0x6983, not with
    // 63C0. From then on the right PIN gets the same answer.
    EXPECT_EQ(send(Apdu::verifyFormat2Apdu(kDigitPin, "2")), 0x6983);
    EXPECT_EQ(send(Apdu::verifyFormat2Apdu(kDigitPin, "24680")), 0x6983);
    // A wrong PUK costs one of its own tries; the right one restores them.
    EXPECT_EQ(send(Apdu::resetRetryCounterFormat2Apdu(kDigitPin, "11111111", "1357")), 0x63C2);
    EXPECT_EQ(card->pukTriesLeft(kDigitPin), 2);
    // The PUK both unblocks the PIN and sets a new one, which the next verify uses.
    EXPECT_EQ(send(Apdu::resetRetryCounterFormat2Apdu(kDigitPin, "87654321", "1357")), 0x9000);
    EXPECT_EQ(card->pukTriesLeft(kDigitPin), 3);
    EXPECT_EQ(send(Apdu::verifyFormat2Apdu(kDigitPin, "1357")), 0x9000);
    EXPECT_EQ(send(Apdu::changeReferenceDataApdu(kPlainPin, ByteArray(std::string_view("1234")),
                                                 ByteArray(std::string_view("5678")))),
              0x9000);
    EXPECT_EQ(send(Apdu::verifyApdu(kPlainPin, ByteArray(std::string_view("5678")))), 0x9000);
}

TEST_F(SimulatedCardTest, ChallengesFollowTheSeed)
{
    const ByteArray first = data(Apdu::getChallengeApdu());
    const ByteArray second = data(Apdu::getChallengeApdu());
    EXPECT_EQ(first.size(), 8u);
    EXPECT_NE(first, second);
    auto twin = makeCard("CARD-B", 7);
    // Sent straight to the twin, past any reader. It is the twin's first challenge, so it must
    // equal the first one of the fixture's card, although the identities differ.
    const Bytes again = twin->transmit({0x00, 0x84, 0x00, 0x00, 0x08}).data;
    EXPECT_EQ(ByteArray(again.data(), static_cast<uint32_t>(again.size())), first);
}

TEST_F(SimulatedCardTest, ScriptedAnswersReplaceTheCardsOwnAndAllIsLogged)
{
    card->clearLog();
    // The two bytes match the start of any SELECT command. The script serves one command only: the
    // second SELECT gets the card's own answer.
    card->scriptAnswer({0x00, 0xA4}, CardSim::Response{{}, 0x6A82});
    EXPECT_EQ(send(Apdu::selectMfApdu()), 0x6A82);
    EXPECT_EQ(send(Apdu::selectMfApdu()), 0x9000);
    ASSERT_EQ(card->log().size(), 2u);
    // The log holds the complete command even when its answer was scripted.
    EXPECT_EQ(card->log()[0], (Bytes{0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00}));
}

TEST_F(SimulatedCardTest, CardsAreRemovedAndSwapped)
{
    auto other = makeCard("CARD-B", 9);
    EXPECT_TRUE(reader->isCardPresent());
    auto first = slot.remove();
    EXPECT_FALSE(reader->isCardPresent());
    EXPECT_FALSE(
        ZsTest::messageOf<InitMediaException>([&] { send(Apdu::selectMfApdu()); }).empty());
    slot.insert(other);
    // The reset is a terminal command: the reader answers it itself, with an ATR that carries the
    // identity of the card now in the slot.
    const CardResponse atr = reader->sendTerminalCommand(Apdu::resetIcc1Apdu(), "test");
    EXPECT_TRUE(atr.isFromTerminal());
    EXPECT_NE(atr.getData().toStdString().find("CARD-B"), std::string::npos);
    EXPECT_EQ(send(Apdu::selectMfApdu()), 0x9000);
    // Only the SELECT counts, since the terminal command is not in the card's log. The first
    // card's log stays empty because the SELECT sent to the empty slot did not reach it.
    EXPECT_EQ(other->log().size(), 1u);
    EXPECT_TRUE(card->log().empty());
}

TEST_F(SimulatedCardTest, KeypadOutcomesAreRaisedOrTypedPins)
{
    // The command carries no PIN; the reader takes it from the scripted keypad entry. With the
    // limits 4 and 8, an entry of two digits is refused for its length.
    const auto verifyOnKeypad = [&] {
        return reader->verifyPinClass2AndUp(Apdu::verifyApdu(kPlainPin, {}), 4, 8, 0, 2, "", 0);
    };
    const auto changeOnKeypad = [&] {
        return reader->modifyPinClass2AndUp(Apdu::changeReferenceDataApdu(kDigitPin, {}, {}), 4, 8,
                                            0, 8, 3, "", 0, 0, 0);
    };
    // The same terminal status can mean different things: 0x6402 raises
    // NewPinNotWellDefinedException while a PIN is changed but InitMediaException while one is
    // verified. A status of 0 lets the typed digits count, and their length is then checked.
    const struct {
        KeypadOutcome outcome;
        bool change;
        std::string raised;
    } refusals[] = {
        {{"", "", 0x6400}, false, std::string(TimeoutException::Name)},
        {{"", "", 0x6401}, false, std::string(PasswordAbortException::Name)},
        {{"", "", 0x6402}, false, std::string(InitMediaException::Name)},
        {{"", "", 0x6402}, true, std::string(NewPinNotWellDefinedException::Name)},
        {{"", "", 0x6410}, true, std::string(InitMediaException::Name)},
        {{"", "", 0x6700}, false, std::string(PasswordLengthException::Name)},
        {{"12", "", 0}, false, std::string(PasswordLengthException::Name)},
        {{"1234", "1", 0}, true, std::string(PasswordLengthException::Name)},
    };
    for (const auto& c : refusals) {
        reader->scriptKeypad(c.outcome);
        try {
            c.change ? changeOnKeypad() : verifyOnKeypad();
            ADD_FAILURE() << c.outcome.terminalStatus << " raised nothing";
        } catch (const BaseException& e) {
            // The handler catches the base class, so comparing the name is what pins the exact
            // exception.
            EXPECT_EQ(e.getName(), c.raised) << std::hex << c.outcome.terminalStatus;
        }
    }
    card->clearLog();
    const struct {
        std::string pin;
        // 63C2 for the first wrong PIN means two of three tries are left, so the refused entries
        // above cost none.
        uint16_t status;
    } typed[] = {{"4321", 0x63C2}, {"1234", 0x9000}};
    for (const auto& c : typed) {
        reader->scriptKeypad({c.pin, "", 0});
        const CardResponse response = verifyOnKeypad();
        EXPECT_EQ(response.getStatusWord(), c.status) << c.pin;
        EXPECT_FALSE(response.isFromTerminal()) << c.pin;
    }
    EXPECT_EQ(card->log().size(), 2u); // refused entries never reach the card
    reader->scriptKeypad({"123456", "654321", 0});
    EXPECT_EQ(changeOnKeypad().getStatusWord(), 0x9000);
    EXPECT_EQ(send(Apdu::verifyFormat2Apdu(kDigitPin, "654321")), 0x9000);
}

TEST_F(SimulatedCardTest, BrokenSessionIsRaisedUntilTheCardIsResetAgain)
{
    EXPECT_EQ(send(Apdu::selectMfApdu()), 0x9000);
    // Three ways to lose the session behind the reader's back. The cases run on one reader, so
    // each starts from the session the previous one restored.
    const struct {
        const char* name;
        std::function<void()> breakSession;
    } cases[] = {
        {"reset from outside", [&] { slot.resetFromOutside(); }},
        {"removed and back", [&] { slot.insert(slot.remove()); }},
        {"exchanged", [&] { slot.insert(makeCard("CARD-C", 3)); }},
    };
    for (const auto& c : cases) {
        c.breakSession();
        // Tried twice because the first error must not quietly renew the session; only resetCard
        // does that.
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(
                ZsTest::messageOf<InitMediaException>([&] { send(Apdu::selectMfApdu()); }).empty())
                << c.name;
        }
        reader->resetCard();
        EXPECT_EQ(send(Apdu::selectMfApdu()), 0x9000) << c.name;
    }
    slot.remove();
    // With an empty slot there is nothing to reset, so resetCard raises as well.
    EXPECT_FALSE(ZsTest::messageOf<InitMediaException>([&] { reader->resetCard(); }).empty());
}

TEST_F(SimulatedCardTest, TraceHoldsNoPinAndNoChallenge)
{
    send(Apdu::verifyApdu(kPlainPin, ByteArray(std::string_view("1234"))));
    send(Apdu::verifyFormat2Apdu(kDigitPin, "123456"));
    reader->scriptKeypad({"123456", "", 0});
    reader->verifyPinClass2AndUp(Apdu::verifyApdu(kDigitPin, {}), 4, 8, 0, 3, "", 0);
    const ByteArray challenge = data(Apdu::getChallengeApdu());
    // Without this, an empty trace would pass all the checks below.
    ASSERT_FALSE(logger->lines.empty());
    // Secrets are searched as text and as hex. 26123456 is the start of the Format 2 block for
    // 123456: a 2 for the format, a 6 for the length, then the digits.
    for (const std::string& secret :
         {std::string("1234"), ByteArray(std::string_view("1234")).toHexString(),
          std::string("123456"), std::string("26123456"), challenge.toHexString()}) {
        EXPECT_FALSE(logger->anyLineContains(secret)) << secret;
    }
    // The header stays readable and only the rest is counted: one length byte and four PIN bytes
    // make five.
    EXPECT_TRUE(logger->anyLineContains("00200081 (5 bytes hidden)"));
}
