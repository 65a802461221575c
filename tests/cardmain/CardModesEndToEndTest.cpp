// The chip-card info and change-PIN modes through the shipped host, on
// simulated SECCOS cards in the card front end's readers behind a private
// pcscd: the pages a user sees, what is posted, and what the trace keeps.
#include "SigningCardRun.h"

#include <string>
#include <vector>

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;

namespace {

TEST_F(CardHostTest, InfoPostsTheCardsDataInOrder)
{
    Image::Options options;
    options.generation = 6;
    front.insert(0, Image::make(options));
    const CardRunEnd end = run(kHbci, "info", "", typing({}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    EXPECT_EQ(end.result.at("CID"), hexOf(Image::mediumId(options)));
    EXPECT_EQ(end.result.at("CardType"), "SECCOS6");
    EXPECT_EQ(end.result.at("CardReaderClass"), "1");
    EXPECT_EQ(end.result.at("IsInitialCardPIN"), "false");
    EXPECT_EQ(end.result.at("IsInitialSignaturePIN"), "false");
    EXPECT_FALSE(end.result.at("SecurityMethod").empty());
    EXPECT_EQ(end.result.count("SecoderCharsPerDisplayLine"), 0u);
    // The outputs come in the result's fixed order.
    const std::vector<std::string> names = namesIn(end.body);
    std::vector<std::string> ours;
    for (const std::string& name : names) {
        for (const char* wanted : {"CID", "SecurityMethod", "CardType", "CardReaderClass",
                                   "IsInitialCardPIN", "IsInitialSignaturePIN"}) {
            if (name == wanted) {
                ours.push_back(name);
            }
        }
    }
    EXPECT_EQ(ours,
              (std::vector<std::string>{"CID", "SecurityMethod", "CardType", "CardReaderClass",
                                        "IsInitialCardPIN", "IsInitialSignaturePIN"}));
    // The trace never names bytes 3 to 8 of the medium id.
    const std::string cid = end.result.at("CID");
    EXPECT_EQ(trace().find(cid.substr(6, 12)), std::string::npos);
    EXPECT_NE(trace().find("CID = \"" + cid.substr(0, 6) + "************"), std::string::npos);
}

TEST_F(CardHostTest, InfoOnTheOtherChipCardTypesGoesThroughTheirBoxes)
{
    front.insert(0, Image::make());
    const std::map<std::string, std::string> methods = {{kEbics, "X001/A005"}, {kSecoder, "RDH7"}};
    for (const auto& [type, method] : methods) {
        SCOPED_TRACE(type);
        const CardRunEnd end = run(type, "info", "", typing({}));
        ASSERT_TRUE(end.posted);
        EXPECT_EQ(end.result.at("ReturnCode"), "0");
        EXPECT_EQ(end.result.at("CardType"), "SECCOS7");
        EXPECT_EQ(end.result.at("SecurityMethod"), method);
        // A plain reader: no Secoder outputs.
        EXPECT_EQ(end.result.at("CardReaderClass"), "1");
        EXPECT_EQ(end.result.count("SecoderCharsPerDisplayLine"), 0u);
    }
}

TEST_F(CardHostTest, SilentInfoWithoutCardOrWithACardErrorEndsWithACode)
{
    CardRunEnd end = run(kHbci, "info", "HidePluginInInfoMode", typing({}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "103") << trace();
    EXPECT_EQ(end.result.at("ReturnMessage"), "No card found.");
    EXPECT_TRUE(end.pages.empty() || end.pages.back().buttons.empty());
    // A SECCOS 7 card where the page accepts only SECCOS 5 cards fails to
    // start.
    front.insert(0, Image::make());
    parameters["CardTypes"] = "SECCOS5";
    end = run(kHbci, "info", "HidePluginInInfoMode", typing({}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "102") << trace();
    EXPECT_EQ(end.result.at("ReturnMessage"), "Aborted due to error in info mode.");
    EXPECT_NE(trace().find("Suppressed error message: "), std::string::npos);
}

TEST_F(CardHostTest, ChangePinOnPagesThenTheOldPinFailsAndTheNewOneWorks)
{
    Image::Options options;
    front.insert(0, Image::make(options));
    // A mismatch asks again; then the change goes through.
    CardRunEnd end = run(
        kHbci, "changepin", "ChangeCardPin",
        typing({options.cardPin, "new12345", "new54321", options.cardPin, "new12345", "new12345"}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.field + "\n";
    }
    EXPECT_TRUE(anyMessage(end, "do not match")) << shown;
    EXPECT_EQ(end.result.at("CardReaderClass"), "1");
    // The old PIN no longer opens the card.
    end =
        run(kHbci, "changepin", "ChangeCardPin", typing({options.cardPin, "other123", "other123"}));
    EXPECT_FALSE(end.posted);
    ASSERT_FALSE(end.pages.empty());
    EXPECT_NE(end.pages.back().message.find("incorrect"), std::string::npos)
        << end.pages.back().message;
    // The new one does: the PIN goes back.
    end = run(kHbci, "changepin", "ChangeCardPin",
              typing({"new12345", options.cardPin, options.cardPin}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    for (const std::string& pin : {options.cardPin, std::string("new12345")}) {
        EXPECT_EQ(trace().find(pin), std::string::npos) << pin;
    }
}

// A current SECCOS PIN may be as short as a keypad takes (4), a new one
// needs the card's own 6: four digits fail in the repeat step, before the
// page that asks for the new PIN again, and the card keeps its PIN.
TEST_F(CardHostTest, AFourDigitNewSeccosPinFailsBeforeItIsAskedAgain)
{
    Image::Options options;
    front.insert(0, Image::make(options));
    const struct {
        const char* flag;
        std::string oldPin;
        const char* label;
    } cases[] = {{"ChangeCardPin", options.cardPin, "Card PIN"},
                 {"ChangeSignaturePin", options.signaturePin, "Signature PIN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        CardRunEnd end = run(kHbci, "changepin", c.flag, typing({c.oldPin, "1234", "1234"}));
        EXPECT_FALSE(end.posted);
        EXPECT_FALSE(anyMessage(end, "re-enter new")) << trace();
        ASSERT_FALSE(end.pages.empty());
        const Page& last = end.pages.back();
        EXPECT_NE(last.message.find("must consist of at least 6"), std::string::npos)
            << last.message;
        EXPECT_NE(last.message.find(c.label), std::string::npos) << last.message;
        EXPECT_EQ(last.buttons.front(), "Retry");
        // The old PIN still opens the card.
        end = run(kHbci, "changepin", c.flag, typing({c.oldPin, c.oldPin, c.oldPin}));
        ASSERT_TRUE(end.posted) << trace();
        EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    }
}

TEST_F(CardHostTest, BothPinFlagsEnd904BeforeAnyCardPage)
{
    front.insert(0, Image::make());
    const CardRunEnd end = run(kHbci, "changepin", "ChangeCardPin,ChangeSignaturePin", typing({}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "904");
    EXPECT_FALSE(anyMessage(end, "insert"));
}

TEST_F(CardHostTest, ATransportPinOfASeccosCardIsReportedAndChangedByTheChangeDialog)
{
    // A SECCOS card takes no detour through the transport dialog: its
    // transport PIN is the old PIN of the change dialog.
    Image::Options options;
    options.transportCardPin = true;
    front.insert(0, Image::make(options));
    CardRunEnd end = run(kHbci, "info", "", typing({}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("IsInitialCardPIN"), "true");
    end =
        run(kHbci, "changepin", "ChangeCardPin", typing({options.cardPin, "mine1234", "mine1234"}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    EXPECT_TRUE(anyMessage(end, "Step 1 (of 3): Please enter old Card PIN."));
    end = run(kHbci, "info", "", typing({}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("IsInitialCardPIN"), "false");
}

TEST_F(CardHostTest, ABlockedPinWithPukGoesThroughTheUnblockDialog)
{
    Image::Options options;
    options.generation = 7;
    options.tries = 0;
    front.insert(0, Image::make(options));
    const User pins = typing({options.cardPuk, "fresh123", "fresh123"});
    // The run stops on the unblock's success page: its Next would start the
    // change again.
    const CardRunEnd end = run(kHbci, "changepin", "ChangeCardPin", [&](const Page& page) {
        if (page.message.find("unblocked successfully") != std::string::npos) {
            return Answer{};
        }
        return pins(page);
    });
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.field + "\n";
    }
    ASSERT_FALSE(end.pages.empty());
    EXPECT_NE(end.pages.back().message.find("Your Card PIN has been unblocked successfully."),
              std::string::npos)
        << shown;
    EXPECT_TRUE(anyMessage(end, "Your Card PIN is blocked. You can unblock it now")) << shown;
    // The card took the PUK and the new PIN.
    EXPECT_NE(trace().find("Resetting pin retry counter..."), std::string::npos);
    EXPECT_EQ(trace().find(options.cardPuk), std::string::npos);
    EXPECT_EQ(trace().find("fresh123"), std::string::npos);
}

TEST_F(CardHostTest, ABlockedSeccos5PinEnds202)
{
    Image::Options options;
    options.generation = 5;
    options.tries = 0;
    front.insert(0, Image::make(options));
    const CardRunEnd end =
        run(kHbci, "changepin", "ChangeCardPin", typing({options.cardPin, "fresh123", "fresh123"}));
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.field + "\n";
    }
    ASSERT_TRUE(end.posted) << shown;
    EXPECT_EQ(end.result.at("ReturnCode"), "202");
    EXPECT_EQ(end.result.at("ReturnMessage"), "Chipcard is blocked");
}

class SecoderHostTest : public CardHostTest {
protected:
    SecoderHostTest() : CardHostTest({"tunnel"}) {}
};

TEST_F(SecoderHostTest, InfoInASecoderReaderReportsTheSecoder)
{
    front.insertInto("tunnel", Image::make());
    const CardRunEnd end = run(kSecoder, "info", "", typing({}));
    ASSERT_TRUE(end.posted);
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    EXPECT_EQ(end.result.at("CardReaderClass"), "S");
    EXPECT_FALSE(end.result.at("SecoderCharsPerDisplayLine").empty());
    EXPECT_FALSE(end.result.at("SecoderInterfaceVersion").empty());
    EXPECT_TRUE(end.result.at("SecoderChipTanSupported") == "true" ||
                end.result.at("SecoderChipTanSupported") == "false");
}

class KeypadHostTest : public CardHostTest {
protected:
    KeypadHostTest() : CardHostTest({"startfinish"}) {}
};

TEST_F(KeypadHostTest, ChangePinOnTheKeypadFollowsItsPrompts)
{
    Image::Options options;
    front.insertInto("startfinish", Image::make(options));
    front.driverReader("startfinish").scriptKeypad({options.cardPin, "pad12345", 0x9000});
    const CardRunEnd end = run(kHbci, "changepin", "ChangeCardPin", typing({}));
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.status + "\n";
    }
    shown += trace();
    ASSERT_TRUE(end.posted) << shown;
    EXPECT_EQ(end.result.at("ReturnCode"), "0");
    EXPECT_EQ(end.result.at("CardReaderClass"), "2");
    // The status line followed the reader's prompts.
    std::vector<std::string> prompts;
    for (const Page& page : end.pages) {
        if (page.status.find("on card reader!") != std::string::npos &&
            (prompts.empty() || prompts.back() != page.status)) {
            prompts.push_back(page.status);
        }
    }
    EXPECT_EQ(prompts, (std::vector<std::string>{"Please enter old Card PIN on card reader!",
                                                 "Please enter new Card PIN on card reader!",
                                                 "Please re-enter new Card PIN on card reader!"}))
        << shown;
    // No page asked for a PIN: the keypad took them.
    for (const Page& page : end.pages) {
        EXPECT_TRUE(page.field.empty()) << page.message;
    }
}

} // namespace
