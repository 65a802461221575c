/*
 * Pins the texts that explain a card's status word, and the check for an unsupported class. A text
 * begins with the status word in hex, goes on with a meaning chosen by the first byte and, for
 * some first bytes, ends with a detail chosen by the second. The cases cover known details,
 * unknown details and unknown first bytes. Texts are compared whole, so trailing spaces count too.
 */
#include "CardCommon/StatusWordText.h"

#include <gtest/gtest.h>

using namespace SecurityApi;

namespace {
// Common start of the texts expected for 63xx.
const std::string kTable14 =
    "State of non-volatile memory changed (further qualification in SW2, see table 14) ::";
// Precedes the counter, which is the low half of the second byte in decimal: 63CF ends in 15 and
// 63D5 in 5, while 63E0 has no counter.
const std::string kCounter = "Counter provided by 'X' (valued from 0 to 15) (exact meaning "
                             "depending on the command) :: ";
} // namespace

TEST(StatusWordText, ExplainsByFirstByteAndTable)
{
    struct Case {
        // Printed in hex without leading zeros, so 0x0000 appears as [0].
        uint16_t sw;
        std::string expected;
    } cases[] = {
        {0x6982, "RetCode:[6982] :Command not allowed (further qualification in SW2, see table 17) "
                 "::Security status not satisfied"},
        {0x0000, "RetCode:[0] :no return text found"},
        {0x7000, "RetCode:[7000] :no return text found"},
        {0xA000, "RetCode:[A000] :no return text found"},
        {0x9000, "RetCode:[9000] :No further qualification "},
        {0x9001, "RetCode:[9001] :No further qualification "},
        {0x6300, "RetCode:[6300] :" + kTable14 + "No information given"},
        {0x63C3, "RetCode:[63C3] :" + kTable14 + kCounter + "3"},
        {0x63D5, "RetCode:[63D5] :" + kTable14 + kCounter + "5"},
        {0x63CF, "RetCode:[63CF] :" + kTable14 + kCounter + "15"},
        {0x6381, "RetCode:[6381] :" + kTable14 + "File filled up by the last write"},
        {0x63E0, "RetCode:[63E0] :" + kTable14 + "no further return text found"},
        {0x6A82, "RetCode:[6A82] :Wrong parameter(s) P1-P2 (further qualification in SW2, see "
                 "table 18) ::File not found"},
        {0x6A89, "RetCode:[6A89] :Wrong parameter(s) P1-P2 (further qualification in SW2, see "
                 "table 18) ::no further return text found"},
        {0x6F00, "RetCode:[6F00] :Commad error: no further return text found"},
        {0x6F01, "RetCode:[6F01] :Commad error: The user pressed the cancel key"},
        {0x6FF9, "RetCode:[6FF9] :Commad error: illegal character for interface"},
        {0x6FF4, "RetCode:[6FF4] :Commad error: no further return text found"},
        {0x6200, "RetCode:[6200] :State of non-volatile memory unchanged (further qualification "
                 "in SW2, see table 13) ::No information given"},
        {0x6581, "RetCode:[6581] :State of non-volatile memory changed (further qualification in "
                 "SW2, see table 15) ::Memory failure"},
        {0x6882, "RetCode:[6882] :Functions in CLA not supported (further qualification in SW2, "
                 "see table 16) ::Secure messaging not supported"},
        {0x6110, "RetCode:[6110] :SW2 indicates the number of response bytes still available (see "
                 "text below) "},
        {0x6700, "RetCode:[6700] :Wrong length "},
        {0x6E00, "RetCode:[6E00] :Class not supported "},
        {0xFFFF, "RetCode:[FFFF] :no return text found"},
    };
    for (const Case& c : cases) {
        // A failure shows the status word in decimal: 0x6982 appears as 27010.
        SCOPED_TRACE(c.sw);
        EXPECT_EQ(getStatusWordText(c.sw), c.expected);
    }
}

TEST(StatusWordText, ClassNotSupported)
{
    EXPECT_TRUE(isClassNotSupportedStatus(0x6E00));
    // Only the first byte decides, so any second byte will do. The neighbours 6D and 6F must not
    // match.
    EXPECT_TRUE(isClassNotSupportedStatus(0x6EFF));
    EXPECT_FALSE(isClassNotSupportedStatus(0x6D00));
    EXPECT_FALSE(isClassNotSupportedStatus(0x6F00));
}
