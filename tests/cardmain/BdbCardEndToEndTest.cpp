// The chip-card modes on a BDB card through the shipped host, the card in a
// reader of the card front end behind a private pcscd.
#include "SigningCardRun.h"

#include "support/BdbCardImage.h"

#include <string>
#include <vector>

using namespace SigningCardRuns;
namespace Bdb = ZsTest::BdbImage;

namespace {

std::string shownPages(const CardRunEnd& end)
{
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.status + " | " + page.field + "\n";
    }
    return shown;
}

class BdbCardHostTest : public CardHostTest {
protected:
    BdbCardHostTest() { parameters["CardTypes"] = "BDB"; }
};

TEST_F(BdbCardHostTest, InfoPostsTheCardTypeAndItsInitialPin)
{
    for (const bool initial : {true, false}) {
        Bdb::Options options;
        options.initialPin = initial;
        front.insert(0, Bdb::make(options));
        const CardRunEnd end = run(kHbci, "info", "", typing({}));
        front.remove(0);
        ASSERT_TRUE(end.posted) << shownPages(end) << trace();
        EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        EXPECT_EQ(end.result.at("CardType"), "BDB");
        EXPECT_EQ(end.result.at("CID"), hexOf(Bdb::mediumId(options)));
        EXPECT_EQ(end.result.at("IsInitialCardPIN"), initial ? "true" : "false");
        const std::string cid = end.result.at("CID");
        EXPECT_EQ(trace().find(cid.substr(6, 12)), std::string::npos);
    }
}

// An initial card takes the transport-PIN way: the new PIN replaces the
// initial one, and the card then takes the new PIN.
TEST_F(BdbCardHostTest, ChangePinOnAnInitialCardSetsTheNewPin)
{
    Bdb::Options options;
    const auto card = Bdb::make(options);
    front.insert(0, card);
    CardRunEnd end = run(kHbci, "changepin", "ChangeCardPin", typing({"1357", "1357"}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_FALSE(card->isTransport(Bdb::kPin, Bdb::kDfBanking));
    end = run(kHbci, "info", "", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end);
    EXPECT_EQ(end.result.at("IsInitialCardPIN"), "false");
    for (const std::string& secret : {std::string("1357"), Bdb::standardCode(options)}) {
        EXPECT_EQ(trace().find(secret), std::string::npos) << secret;
    }
}

} // namespace
