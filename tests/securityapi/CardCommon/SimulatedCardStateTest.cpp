/*
 * Checks the behaviour of the simulated smart card itself: PIN counters, file access, record
 * handling and the status words for refused commands. Small helpers assemble command bytes, and
 * the fixture sets up a new card with two applications for each test. Commands go through send()
 * when the status word matters and through data() when the content does. The card keeps its state
 * between commands, so the order of the lines within a test is part of what is tested.
 */
#include "cardsim/SimulatedCard.h"
#include "support/CardFormSteps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using CardSim::Bytes;
using CardSim::PinObject;
using CardSim::SimulatedCard;

namespace {

// A PIN reference with the high bit set, such as 0x81, is looked up in the current DF; 0x03
// without it names a global PIN.
constexpr uint16_t kFirstDf = 0xDF01;
constexpr uint16_t kSecondDf = 0xDF02;
constexpr uint8_t kGlobalPin = 0x03;
constexpr uint8_t kLocalPin = 0x81;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Inserts the length as a single byte between header and data, so data may be at most 255 bytes
// long; 256 would wrap to 0.
Bytes withData(Bytes header, const Bytes& data)
{
    header.push_back(static_cast<uint8_t>(data.size()));
    header.insert(header.end(), data.begin(), data.end());
    return header;
}

// Selects by application identifier; the last byte, 1 or 2, picks one of the two DFs set up by the
// fixture.
Bytes selectAid(uint8_t last)
{
    return withData({0x00, 0xA4, 0x04, 0x0C}, {0xD2, 0x76, last});
}

Bytes verify(uint8_t reference, const std::string& pin)
{
    // Without a PIN the command ends after the header. The card then compares nothing and reports
    // the state of the PIN, for example 63C3 for three tries left.
    if (pin.empty()) {
        return {0x00, 0x20, 0x00, reference};
    }
    return withData({0x00, 0x20, 0x00, reference}, bytesOf(pin));
}

// Old and new PIN follow each other without a separator, so the card has to find the boundary
// itself.
Bytes change(uint8_t reference, const std::string& current, const std::string& fresh)
{
    return withData({0x00, 0x24, 0x00, reference}, bytesOf(current + fresh));
}

Bytes readRecord(uint8_t record, uint8_t sfi, uint8_t le)
{
    // P2 holds the short file identifier in its upper five bits, and the 4 says that P1 is a
    // record number: SFI 3 gives 0x1C and SFI 4 gives 0x24. The UPDATE RECORD commands below use
    // these values literally.
    return {0x00, 0xB2, record, static_cast<uint8_t>((sfi << 3) | 4), le};
}

// Two applications with an EF of the same identifier each, a PIN of the
// same reference local to each and a global PIN.
class SimulatedCardStateTest : public ::testing::Test {
protected:
    SimulatedCardStateTest()
    {
        card->addDedicatedFile(SimulatedCard::kMasterFile, kFirstDf, {0xD2, 0x76, 0x01});
        card->addDedicatedFile(SimulatedCard::kMasterFile, kSecondDf, {0xD2, 0x76, 0x02});
        card->addTransparentFile(kFirstDf, 0x0E01, 1, bytesOf("first"), kLocalPin);
        card->addTransparentFile(kSecondDf, 0x0E01, 1, bytesOf("second"), kLocalPin);
        card->addTransparentFile(kSecondDf, 0x0E02, 2, bytesOf("global"), kGlobalPin);
        card->addRecordFile(kFirstDf, 0x0015, 3, {bytesOf("12345")});
        // The two numbers are the limit and the tries left; the last member is the PUK, empty
        // here.
        card->addLocalPin(kFirstDf, kLocalPin, {bytesOf("111111"), false, 3, 3, {}});
        card->addLocalPin(kSecondDf, kLocalPin, {bytesOf("222222"), false, 3, 3, {}});
        card->addPin(kGlobalPin, {bytesOf("333333"), false, 3, 3, {}});
    }

    uint16_t send(const Bytes& command) { return card->transmit(command).statusWord; }
    Bytes data(const Bytes& command) { return card->transmit(command).data; }

    // Initialised before the constructor body runs, although it is declared after it, so the body
    // can already add files and PINs.
    std::shared_ptr<SimulatedCard> card = std::make_shared<SimulatedCard>("STATE", 1);
};

} // namespace

TEST_F(SimulatedCardStateTest, LocalPinsBelongToTheirDfAndLeavingItEndsTheirVerification)
{
    // P1 0x81 means SFI 1 in the current DF, so this one command reads "first" in one application
    // and "second" in the other.
    const Bytes readFirst{0x00, 0xB0, 0x81, 0x00, 0x00};
    EXPECT_EQ(send(selectAid(1)), 0x9000);
    EXPECT_EQ(send(readFirst), 0x6982);
    EXPECT_EQ(send(verify(kLocalPin, "222222")), 0x63C2); // the other DF's PIN
    EXPECT_EQ(card->triesLeft(kLocalPin, kFirstDf), 2);
    EXPECT_EQ(card->triesLeft(kLocalPin, kSecondDf), 3);
    EXPECT_EQ(send(verify(kLocalPin, "111111")), 0x9000);
    EXPECT_EQ(send(verify(kGlobalPin, "333333")), 0x9000);
    EXPECT_EQ(data(readFirst), bytesOf("first"));
    // Going to the master file leaves the DF. After returning to it, the read is refused again
    // although the PIN was verified before.
    EXPECT_EQ(send(withData({0x00, 0xA4, 0x00, 0x0C}, {0x3F, 0x00})), 0x9000);
    EXPECT_EQ(send(selectAid(1)), 0x9000);
    EXPECT_EQ(send(readFirst), 0x6982);
    EXPECT_FALSE(card->isVerified(kLocalPin));

    EXPECT_EQ(send(selectAid(2)), 0x9000);
    EXPECT_EQ(send(verify(kLocalPin, "222222")), 0x9000);
    EXPECT_EQ(send(selectAid(2)), 0x9000); // selecting the current DF again keeps it
    EXPECT_EQ(data(readFirst), bytesOf("second"));
    EXPECT_EQ(data({0x00, 0xB0, 0x82, 0x00, 0x00}), bytesOf("global")); // global survives
}

TEST_F(SimulatedCardStateTest, TransportPinMustBeChangedBeforeItVerifies)
{
    card->setTransportState(kGlobalPin, true);
    // In transport state the query answers 63D3 instead of 63C3. Even the correct PIN then gets
    // 6400, and the count stays at 3.
    EXPECT_EQ(send(verify(kGlobalPin, "")), 0x63D3);
    EXPECT_EQ(send(verify(kGlobalPin, "333333")), 0x6400);
    EXPECT_EQ(card->triesLeft(kGlobalPin), 3);
    EXPECT_EQ(send(change(kGlobalPin, "999999", "444444")), 0x63C2);
    EXPECT_TRUE(card->isTransport(kGlobalPin));
    // Success ends the transport state and restores the try lost on the line before, hence 63C3 in
    // the following query.
    EXPECT_EQ(send(change(kGlobalPin, "333333", "444444")), 0x9000);
    EXPECT_FALSE(card->isTransport(kGlobalPin));
    EXPECT_EQ(send(verify(kGlobalPin, "")), 0x63C3);
    EXPECT_EQ(send(verify(kGlobalPin, "444444")), 0x9000);
}

// A wrong PUK answers with the PUK's own tries left until it is blocked; the
// PIN's tries are not touched.
TEST_F(SimulatedCardStateTest, WrongPukCountsItsOwnTriesDown)
{
    constexpr uint8_t kPukPin = 0x05;
    // Limit 3 with just 1 try left makes it visible whether a PUK command touches the PIN's own
    // count.
    card->addPin(kPukPin, {bytesOf("555555"), false, 3, 1, bytesOf("12345678")});
    const auto reset = [](const std::string& puk, const std::string& fresh) {
        return withData({0x00, 0x2C, 0x00, kPukPin}, bytesOf(puk + fresh));
    };
    EXPECT_EQ(send(reset("87654321", "666666")), 0x63C2);
    EXPECT_EQ(card->pukTriesLeft(kPukPin), 2);
    EXPECT_EQ(card->triesLeft(kPukPin), 1);
    // The right PUK sets the new PIN and puts both counters back to 3.
    EXPECT_EQ(send(reset("12345678", "666666")), 0x9000);
    EXPECT_EQ(card->pukTriesLeft(kPukPin), 3);
    EXPECT_EQ(card->triesLeft(kPukPin), 3);
    EXPECT_EQ(send(reset("00000000", "777777")), 0x63C2);
    EXPECT_EQ(send(reset("00000000", "777777")), 0x63C1);
    EXPECT_EQ(send(reset("00000000", "777777")), 0x6983);
    EXPECT_EQ(send(reset("12345678", "777777")), 0x6983); // blocked, even the right one
    // A blocked PUK leaves the PIN usable; the value is still the one from the last successful
    // reset.
    EXPECT_EQ(send(verify(kPukPin, "666666")), 0x9000);
    EXPECT_EQ(send(withData({0x00, 0x2C, 0x00, kGlobalPin}, bytesOf("12345678333333"))),
              0x6982); // a PIN without PUK
}

// A padded PIN takes its fields filled with FF, as two blocks of one length
// in a change or a reset, and still takes them unfilled.
TEST_F(SimulatedCardStateTest, PaddedPinTakesFilledAndBareFields)
{
    constexpr uint8_t kPaddedPin = 0x06;
    PinObject padded{bytesOf("135724"), false, 3, 3, bytesOf("11223344")};
    padded.padded = true;
    card->addPin(kPaddedPin, padded);
    const Bytes filled{0xFF, 0xFF};
    // Fills the PIN with FF up to the block length: "135724" in a block of 8 becomes six digits
    // and two FF bytes.
    const auto field = [&](const std::string& pin, size_t block) {
        Bytes out = bytesOf(pin);
        out.resize(block, 0xFF);
        return out;
    };
    const auto command = [](uint8_t ins, Bytes data) {
        return withData({0x00, ins, 0x00, kPaddedPin}, data);
    };
    const auto both = [&](const std::string& first, const std::string& second) {
        Bytes data = field(first, 8);
        const Bytes next = field(second, 8);
        data.insert(data.end(), next.begin(), next.end());
        return data;
    };
    // The rows build on each other, since each starts with the PIN left by the one before: 135724,
    // then 2468, 1357 and 975310. The wrong old block costs a try and leaves 2468 valid.
    const struct {
        const char* name;
        Bytes command;
        uint16_t answer;
        const char* verifiesAfter;
    } cases[] = {
        {"padded verify", command(0x20, field("135724", 8)), 0x9000, "135724"},
        {"bare verify", command(0x20, bytesOf("135724")), 0x9000, "135724"},
        {"blocks of a change", command(0x24, both("135724", "2468")), 0x9000, "2468"},
        {"wrong old block", command(0x24, both("1357", "9999")), 0x63C2, "2468"},
        {"bare change", command(0x24, bytesOf("24681357")), 0x9000, "1357"},
        {"blocks of a reset", command(0x2C, both("11223344", "975310")), 0x9000, "975310"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(send(k.command), k.answer) << k.name;
        EXPECT_EQ(send(verify(kPaddedPin, k.verifiesAfter)), 0x9000) << k.name;
    }
}

TEST_F(SimulatedCardStateTest, ComputedRecordsFollowTheCardsState)
{
    // The function runs at the time of reading, so the record follows the counter: 01 03 at first,
    // 01 02 after a wrong PIN. It returns one record, hence 6A83 for the second, and writing is
    // refused with 6986.
    card->addComputedRecordFile(kFirstDf, 0x0016, 4, [](const SimulatedCard& state) {
        return std::vector<Bytes>{{0x01, state.triesLeft(kLocalPin, kFirstDf)}};
    });
    EXPECT_EQ(send(selectAid(1)), 0x9000);
    EXPECT_EQ(data(readRecord(1, 4, 0)), (Bytes{0x01, 0x03}));
    send(verify(kLocalPin, "000000"));
    EXPECT_EQ(data(readRecord(1, 4, 0)), (Bytes{0x01, 0x02}));
    EXPECT_EQ(send(readRecord(2, 4, 0)), 0x6A83);
    EXPECT_EQ(send(withData({0x00, 0xDC, 0x01, 0x24}, {0x01, 0x03})), 0x6986);
}

TEST_F(SimulatedCardStateTest, ReadRecordHonoursLeAndUpdateRecordItsLimit)
{
    // Le 0 asks for the whole record. A smaller Le cuts it and still gives 9000, while a larger
    // one returns what is there with the warning 6282.
    const struct {
        uint8_t le;
        Bytes data;
        uint16_t status;
    } reads[] = {
        {0x00, bytesOf("12345"), 0x9000},
        {0x05, bytesOf("12345"), 0x9000},
        {0x03, bytesOf("123"), 0x9000},
        {0x08, bytesOf("12345"), 0x6282},
    };
    EXPECT_EQ(send(selectAid(1)), 0x9000);
    for (const auto& r : reads) {
        const auto answer = card->transmit(readRecord(1, 3, r.le));
        EXPECT_EQ(answer.data, r.data) << int(r.le);
        EXPECT_EQ(answer.statusWord, r.status) << int(r.le);
    }
    // The limit applies to updates: the stored five-byte record remains readable, but a new one of
    // five bytes gets 6700 and changes nothing. Four bytes are accepted and shorten the record.
    card->setMaxRecordLength(4);
    EXPECT_EQ(send(withData({0x00, 0xDC, 0x01, 0x1C}, bytesOf("abcde"))), 0x6700);
    EXPECT_EQ(data(readRecord(1, 3, 0)), bytesOf("12345"));
    EXPECT_EQ(send(withData({0x00, 0xDC, 0x01, 0x1C}, bytesOf("abcd"))), 0x9000);
    EXPECT_EQ(data(readRecord(1, 3, 0)), bytesOf("abcd"));
}

TEST_F(SimulatedCardStateTest, SameIdentifierInTwoDfsAndSelectionByP1Two)
{
    const Bytes selectEf = withData({0x00, 0xA4, 0x02, 0x0C}, {0x0E, 0x01});
    // P1 without the high bit reads the currently selected file from offset 0, so it depends on
    // the preceding SELECT.
    const Bytes readCurrent{0x00, 0xB0, 0x00, 0x00, 0x00};
    send(selectAid(2));
    send(verify(kLocalPin, "222222"));
    EXPECT_EQ(send(selectEf), 0x9000);
    EXPECT_EQ(data(readCurrent), bytesOf("second"));
    EXPECT_EQ(send(withData({0x00, 0xA4, 0x02, 0x0C}, {0x00, 0x15})), 0x6A82); // other DF's EF
    EXPECT_EQ(card->currentDedicatedFile(), kSecondDf);
}

TEST_F(SimulatedCardStateTest, CommandHooksAnswerForAppletsAndAtrIsSettable)
{
    // The hook is bound to class 80 and instruction CA. It returns P2 and the low byte of the
    // current DF, so 0xDF02 gives 02; instruction CB has no hook and gets 6E00.
    card->setCommandHook(0x80, 0xCA, [](SimulatedCard& state, const CardSim::CommandApdu& apdu) {
        return CardSim::Response{{apdu.p2, static_cast<uint8_t>(state.currentDedicatedFile())},
                                 0x9000};
    });
    send(selectAid(2));
    EXPECT_EQ(data({0x80, 0xCA, 0x00, 0x07, 0x00}), (Bytes{0x07, 0x02}));
    EXPECT_EQ(send({0x80, 0xCB, 0x00, 0x00}), 0x6E00);

    const Bytes atr{0x3B, 0xFF, 0x18, 0x00};
    card->setAtr(atr);
    // A reset returns the new ATR and also leaves the DF selected above.
    EXPECT_EQ(card->reset(), atr);
    EXPECT_EQ(card->currentDedicatedFile(), SimulatedCard::kMasterFile);
}

// VERIFY, CHANGE REFERENCE DATA and RESET RETRY COUNTER know P1 00 alone: a
// form with another P1 is refused before the PIN is looked at, so it costs
// no try and changes nothing.
TEST_F(SimulatedCardStateTest, PinCommandsKnowP1ZeroAlone)
{
    constexpr uint8_t kPukPin = 0x05;
    card->addPin(kPukPin, {bytesOf("555555"), false, 3, 3, bytesOf("12345678")});
    const struct {
        const char* name;
        Bytes command;
    } cases[] = {
        {"VERIFY", verify(kPukPin, "555555")},
        {"VERIFY without data", verify(kPukPin, "")},
        {"CHANGE REFERENCE DATA", change(kPukPin, "555555", "666666")},
        {"RESET RETRY COUNTER", withData({0x00, 0x2C, 0x00, kPukPin}, bytesOf("12345678777777"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const uint8_t p1 : {0x01, 0x02, 0x03, 0xFF}) {
            // The cast prints P1 as a number; a uint8_t would appear as a character.
            EXPECT_EQ(send(ZsTest::withP1(c.command, p1)), 0x6B00) << int(p1);
        }
        EXPECT_EQ(card->triesLeft(kPukPin), 3);
        EXPECT_EQ(card->pukTriesLeft(kPukPin), 3);
        EXPECT_FALSE(card->isVerified(kPukPin));
    }
    // The right forms, in an order in which each is accepted.
    EXPECT_EQ(send(verify(kPukPin, "")), 0x63C3);
    EXPECT_EQ(send(verify(kPukPin, "555555")), 0x9000);
    EXPECT_EQ(send(change(kPukPin, "555555", "666666")), 0x9000);
    EXPECT_EQ(send(withData({0x00, 0x2C, 0x00, kPukPin}, bytesOf("12345678777777"))), 0x9000);
    EXPECT_EQ(send(verify(kPukPin, "777777")), 0x9000);
}

// READ BINARY, READ RECORD and GET CHALLENGE answer data: without Le the
// card refuses them, before it looks at the file or the PIN.
TEST_F(SimulatedCardStateTest, CommandsThatAnswerDataNeedLe)
{
    const Bytes readRecordOne = readRecord(1, 3, 0x00);
    const Bytes readGuarded{0x00, 0xB0, 0x81, 0x00, 0x05};
    const Bytes challenge{0x00, 0x84, 0x00, 0x00, 0x08};
    // Rows without a first command just move the card on. The guarded file is read twice: before
    // its PIN the missing Le gives 6700 and the complete command 6982, which shows that Le is
    // checked first. After the PIN the complete command is accepted.
    ZsTest::expectRefusedThenAccepted(
        *card,
        {
            {"first DF", {}, 0, selectAid(1)},
            {"READ RECORD without Le", ZsTest::withoutLe(readRecordOne), 0x6700, readRecordOne},
            {"READ BINARY of a guarded file without Le", ZsTest::withoutLe(readGuarded), 0x6700,
             readGuarded, 0x6982},
            {"its PIN", {}, 0, verify(kLocalPin, "111111")},
            {"READ BINARY without Le", ZsTest::withoutLe(readGuarded), 0x6700, readGuarded},
            {"GET CHALLENGE without Le", ZsTest::withoutLe(challenge), 0x6700, challenge},
        });
}
