/*
 * Checks a running sum of decimal amount texts that is given out as a digit string in cents.
 * Amounts go in one by one through add, and toText renders the total, which stays exact at lengths
 * no built-in integer could hold. A text that is no plain decimal number raises SEPAParseException
 * and leaves the sum as it was.
 */
#include "Upload/SepaAmountSum.h"

#include "Core/SEPAParseException.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

// Starts from a new sum on each call, so the cases of a table cannot influence each other.
std::string sumOf(const std::vector<std::string>& amounts)
{
    SepaAmountSum sum;
    for (const std::string& amount : amounts) {
        sum.add(amount);
    }
    return sum.toText();
}

} // namespace

TEST(SepaAmountSum, AddsEurosAndCents)
{
    // The last two digits are the cents and at least one euro digit stands before them, hence 000
    // for nothing and 015 for 0.05 plus 0.10. Comma and point both separate, further decimals are
    // cut and not rounded (1.999 gives 199), and an empty text counts as zero.
    const struct {
        std::vector<std::string> amounts;
        std::string text;
    } cases[] = {
        {{}, "000"},
        {{""}, "000"},
        {{"12,5", "0.50"}, "1300"},
        {{"0.05", "0.10"}, "015"},
        {{"1.999"}, "199"},
        {{"1234.05"}, "123405"},
        {{"12."}, "1200"},
        {{".5"}, "050"},
        {{","}, "000"},
        {{"007.07", "0"}, "707"},
        {{"0.99", "0.99", "0.02"}, "200"},
        {{"99.99", "0.01"}, "10000"},
        {{"1", "", "2"}, "300"},
        // One line feed may end the text; it is no cent digit.
        {{"12.5\n"}, "1250"},
        {{"12\n"}, "1200"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sumOf(c.amounts), c.text) << ::testing::PrintToString(c.amounts);
    }
}

// Amounts beyond 32 bits: the sum stays exact instead of wrapping.
TEST(SepaAmountSum, LargeAmountsAddUpExactly)
{
    // Leading zeros vanish, and a carry runs through any length: 400 nines plus 1 become a 1 with
    // 400 zeros, followed by the two cent digits.
    const struct {
        std::vector<std::string> amounts;
        std::string text;
    } cases[] = {
        {{"2147483647", "1"}, "214748364800"},
        {{"2147483647.99", "0.01"}, "214748364800"},
        {{"4294967296"}, "429496729600"},
        {{"99999999999999999999.99", "0.01"}, "10000000000000000000000"},
        {{"000000000000000000000000001.5"}, "150"},
        {{std::string(400, '9'), "1"}, "1" + std::string(400, '0') + "00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sumOf(c.amounts), c.text) << ::testing::PrintToString(c.amounts);
    }

    // Each amount is 214748364 cents and would still fit into 32 bits; 10000 of them make
    // 2147483640000 and would not.
    SepaAmountSum many;
    for (int i = 0; i < 10000; ++i) {
        many.add("2147483.64");
    }
    EXPECT_EQ(many.toText(), "2147483640000");
}

// The message quotes the text in UTF-8.
TEST(SepaAmountSum, RefusesWhatIsNoPlainDecimalNumber)
{
    for (const std::string amount : {"1.2.3", "-5", "+5", "1 000", "1e3", " 1", "1,2.3", "12,5,",
                                     "1\xE9", "0x10", "1.2\n\n", "EUR 5", "5\n1"}) {
        const std::string quoted = amount == "1\xE9" ? "1\xC3\xA9" : amount;
        SepaAmountSum sum;
        // The sum starts at one euro so that the check for 100 below shows that the refused amount
        // added nothing.
        sum.add("1");
        EXPECT_EQ(ZsTest::exactMessageOf<SEPAParseException>([&] { sum.add(amount); }),
                  "Error parsing SEPA document. Invalid amount: " + quoted);
        EXPECT_EQ(sum.toText(), "100") << amount;
    }
}
