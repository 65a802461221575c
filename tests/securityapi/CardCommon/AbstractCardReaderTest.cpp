/*
 * Checks the decisions AbstractCardReader makes, through a SimulatedCardReader whose keypad and
 * display are chosen per test. The PIN entry mode and the units present together decide whether
 * keypad and display are used, and the first question about the units opens the reader. No test
 * here puts a card into the slot.
 */
#include "CardCommon/AbstractCardReader.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Messages/Messages.h"

#include "support/ExceptionMessage.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

using namespace SecurityApi;
using ZsTest::SimulatedCardReader;

// Negative values become 2 as well: -1 and the int16_t minimum -32768 are stored like 3.
TEST(AbstractCardReader, PinEntryModeAboveTwoBecomesTwo)
{
    CardSim::CardSlot slot;
    SimulatedCardReader reader(slot, {});
    const struct {
        int16_t given;
        int16_t stored;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {5, 2}, {-1, 2}, {-32768, 2}};
    for (const auto& c : cases) {
        reader.setPinEntryMode(c.given);
        EXPECT_EQ(reader.getPinEntryMode(), c.stored) << c.given;
    }
}

// Mode 1 allows the keypad, mode 2 the keypad and the display, mode 0 neither. A unit the reader
// lacks stays unused, so mode 2 with a keypad alone uses no display.
TEST(AbstractCardReader, KeypadAndDisplayUseFollowModeAndUnits)
{
    const struct {
        bool keypad;
        bool display;
        int16_t mode;
        bool usesKeypad;
        bool usesDisplay;
    } cases[] = {
        {true, true, 1, true, false},  {true, true, 2, true, true},
        {true, false, 2, true, false}, {false, false, 2, false, false},
        {true, true, 0, false, false},
    };
    for (const auto& c : cases) {
        CardSim::CardSlot slot;
        SimulatedCardReader reader(slot, {"Reader", c.keypad, c.display});
        reader.setPinEntryMode(c.mode);
        EXPECT_EQ(reader.usesKeypad(), c.usesKeypad) << c.mode << c.keypad << c.display;
        EXPECT_EQ(reader.usesDisplay(), c.usesDisplay) << c.mode << c.keypad << c.display;
    }
}

TEST(AbstractCardReader, FirstQueryOpensAndEvaluatesOnce)
{
    CardSim::CardSlot slot;
    SimulatedCardReader reader(slot, {"Reader", true, false});
    // Construction leaves the reader closed, so the count of 1 below comes from hasKeypad(); the
    // later queries reuse what that opening found.
    EXPECT_EQ(reader.openCount(), 0);
    EXPECT_TRUE(reader.hasKeypad());
    EXPECT_EQ(reader.openCount(), 1);
    EXPECT_FALSE(reader.hasDisplay());
    EXPECT_EQ(reader.getCardReaderManufacturer(), AbstractCardReader::kManufacturerUnknown);
    EXPECT_EQ(reader.openCount(), 1);
}

TEST(AbstractCardReader, PinChangeWithFormatIsNotSupportedByDefault)
{
    CardSim::CardSlot slot;
    SimulatedCardReader reader(slot, {});
    EXPECT_EQ(ZsTest::messageOf<NotSupportedException>([&] {
                  reader.modifyPinClass2AndUpWithFormat(ByteArray(), 4, 8, 0, 2, "", 0, 0);
              }),
              formatMessage(MessageId::FunctionNotSupported));
}
