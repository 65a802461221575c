/*
 * Checks how ISO date and time texts from SEPA documents are cut into the parts a summary needs: a
 * date as day, month and year digits, and a time taken from behind the T. Tables of accepted texts
 * run straight through the static conversions; refused texts go through failureOf, which compares
 * the whole exception message. Both date conversions must give the same result for the same text
 * and differ just in the wording of their error.
 */
#include "Upload/SEPAParser.h"

#include "Core/SEPAParseException.h"

#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;

namespace {

// Names SEPAParseException as the expected type, so a test compares the full text instead of
// merely noticing a throw.
std::string failureOf(const std::function<void()>& call)
{
    return ZsTest::exactMessageOf<SEPAParseException>(call);
}

} // namespace

TEST(SEPAParser, IsoDatesBecomeDayMonthYear)
{
    // Only the first ten characters decide: 2013-05-22 is rearranged to 22, 05, 2013, and a zone,
    // time or free text behind it is ignored. The digits are not checked against a calendar, so
    // 0000-00-00 passes.
    const struct {
        std::string iso;
        std::string text;
    } cases[] = {
        {"2013-05-22", "22052013"},
        {"2010-11-25", "25112010"},
        {"2013-05-22+02:00", "22052013"},
        {"2013-05-22Z", "22052013"},
        {"2013-05-22T10:30:00", "22052013"},
        {"2013-05-22 Mittwoch, 22. Mai \xE4\xF6\xFC", "22052013"}, // ISO-8859-1 tail
        {"0000-00-00", "00000000"},
        {"2013-05-22\n", "22052013"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SEPAParser::toDateText(c.iso), c.text) << c.iso;
        EXPECT_EQ(SEPAParser::toCreationDateText(c.iso), c.text) << c.iso;
    }
}

// The message quotes the text in UTF-8.
TEST(SEPAParser, TextsThatAreNoIsoDatesFail)
{
    for (const std::string text :
         {"22.05.2013", "", "2013-5-22", "13-05-22", "2013/05/22", "20130522", " 2013-05-22",
          "2013-05-2", "\xE4 2013-05-22", "2013-O5-22"}) {
        // The single byte E4 is ä in ISO-8859-1 and becomes C3 A4 in the message; the other texts
        // are ASCII and stay as they are.
        const std::string quoted = text == "\xE4 2013-05-22" ? "\xC3\xA4 2013-05-22" : text;
        EXPECT_EQ(failureOf([&] { SEPAParser::toDateText(text); }),
                  "Error parsing SEPA document. Invalid ISO date: " + quoted);
        EXPECT_EQ(failureOf([&] { SEPAParser::toCreationDateText(text); }),
                  "Error parsing SEPA document. Invalid ISO date and time: " + quoted);
    }
}

TEST(SEPAParser, CreationTimesKeepWhatFollowsTheSeconds)
{
    const struct {
        std::string iso;
        std::string text;
    } cases[] = {
        {"2010-11-11T09:30:47.000Z", "09:30:47.000Z"},
        {"2013-05-21T10:30:00.000+02:00", "10:30:00.000+02:00"},
        {"2013-05-21T10:30:00", "10:30:00"},
        {"2013-05-21T23:59:59+01:00", "23:59:59+01:00"},
        {"2013-05-21T10:30:00 Uhr \xB5", "10:30:00 Uhr \xB5"}, // ISO-8859-1 tail, as it was
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SEPAParser::toCreationTimeText(c.iso), c.text) << c.iso;
    }
}

TEST(SEPAParser, CreationTimesWithoutSecondsFail)
{
    // A capital T, a two-digit hour and complete seconds are required, and the date in front must
    // be in ISO form too.
    for (const std::string text :
         {"2013-05-21", "2013-05-21T10:30", "2013-05-21 10:30:00", "2013-05-21T1:30:00",
          "2013-05-21t10:30:00", "2013-05-21T10:30:0", "21.05.2013T10:30:00", ""}) {
        EXPECT_EQ(failureOf([&] { SEPAParser::toCreationTimeText(text); }),
                  "Error parsing SEPA document. Invalid ISO date and time: " + text);
    }
    // The date alone passes where the time does not.
    EXPECT_EQ(SEPAParser::toCreationDateText("2013-05-21"), "21052013");
}
