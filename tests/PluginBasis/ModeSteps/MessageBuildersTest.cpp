/*
 * Checks the builders for bank-not-found, malformed-PIN and joined detail messages. The first two
 * are run over tables that compare the message id and the ordered name and value pairs, which
 * pairsOf copies out of a message. The detail text tests pass an English resolver, which turns
 * catalogue messages into text before two of them are joined into one.
 */
#include "ModeSteps/MessageBuilders.h"
#include "Dialog/MessageCatalogue.h"
#include "Dialog/MsgParams.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ZeroradaRudazazUdozar;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps the order of the parameters, so comparing two lists also compares their order. A message
// without a parameter object gives an empty list, which the tables write as {}.
Pairs pairsOf(const Msg& msg)
{
    Pairs out;
    if (msg.getParameters()) {
        for (uint32_t i = 0; i < msg.getParameters()->getCount(); ++i) {
            out.emplace_back((*msg.getParameters())[i].name, (*msg.getParameters())[i].value);
        }
    }
    return out;
}

SecurityApi::HeapObjectPtr<MsgResolver> englishResolver()
{
    return MsgResolver::create(Language::English, "", "", "", "");
}

} // namespace

TEST(MakeBankNotFoundMsg, ChoosesByUserIdBankCodeAndRoad)
{
    struct Case {
        bool keyFile;
        const char* userId;
        const char* bankCode;
        bool hide;
        int32_t id;
        Pairs pairs;
    };
    // The bank code comes first, then the label, then the user id; another order would fail the
    // comparison.
    const Pairs full{{"bankCode", "BLZ1"}, {"userIdLabel", "Kunde"}, {"userId", "U1"}};
    const Pairs user{{"userIdLabel", "Kunde"}, {"userId", "U1"}};
    // The road picks the Disk or Card id, a user id picks the OrUser form, and a bank code that
    // may be shown picks the WithBank form. U1 with a hidden BLZ1 on a card therefore gives
    // ErrorCardBankOrUserNotFoundOnMedium and only the two user pairs.
    const Case cases[] = {
        {true, "U1", "BLZ1", false, MsgId::ErrorDiskBankOrUserNotFoundOnMediumWithBank, full},
        {false, "U1", "BLZ1", false, MsgId::ErrorCardBankOrUserNotFoundOnMediumWithBank, full},
        {true,
         "",
         "BLZ1",
         false,
         MsgId::ErrorDiskBankNotFoundOnMediumWithBank,
         {{"bankCode", "BLZ1"}}},
        {false,
         "",
         "BLZ1",
         false,
         MsgId::ErrorCardBankNotFoundOnMediumWithBank,
         {{"bankCode", "BLZ1"}}},
        {true, "U1", "", false, MsgId::ErrorDiskBankOrUserNotFoundOnMedium, user},
        {false, "U1", "", false, MsgId::ErrorCardBankOrUserNotFoundOnMedium, user},
        {true, "", "", false, MsgId::ErrorDiskBankNotFoundOnMedium, {}},
        {false, "", "", false, MsgId::ErrorCardBankNotFoundOnMedium, {}},
        // Hidden bank information never shows the bank code.
        {false, "U1", "BLZ1", true, MsgId::ErrorCardBankOrUserNotFoundOnMedium, user},
        {true, "", "BLZ1", true, MsgId::ErrorDiskBankNotFoundOnMedium, {}},
    };
    for (const Case& c : cases) {
        const Msg msg = makeBankNotFoundMsg(c.keyFile, c.userId, c.bankCode, "Kunde", c.hide);
        // The key name printed on failure tells which row went wrong, as the loop sets no trace.
        EXPECT_EQ(msg.getId(), c.id) << msgKeyName(c.id);
        EXPECT_TRUE(msg.isError()) << msgKeyName(c.id);
        EXPECT_EQ(pairsOf(msg), c.pairs) << msgKeyName(c.id);
    }
}

TEST(MakeMalformedPinMsg, FixedOrVariableLengthPerRoad)
{
    struct Case {
        bool keyFile;
        int minLength;
        int maxLength;
        bool numeric;
        int32_t id;
        Pairs pairs;
    };
    // Equal limits, 5 and 5, are reported as one "length"; 5 and 8 give a minimum and a maximum
    // instead.
    const Pairs fixed{{"pinLabel", "PIN"}, {"length", "5"}};
    const Pairs var{{"pinLabel", "PIN"}, {"minLength", "5"}, {"maxLength", "8"}};
    // On the card road a numeric PIN has ids of its own. The key-file rows pass numeric as true
    // and still expect the general ids.
    const Case cases[] = {
        {true, 5, 5, true, MsgId::ErrorDiskMalformedPinFixedLength, fixed},
        {true, 5, 8, true, MsgId::ErrorDiskMalformedPinVarLength, var},
        {false, 5, 5, true, MsgId::ErrorCardMalformedPinNumericFixedLength, fixed},
        {false, 5, 5, false, MsgId::ErrorCardMalformedPinFixedLength, fixed},
        {false, 5, 8, true, MsgId::ErrorCardMalformedPinNumericVarLength, var},
        {false, 5, 8, false, MsgId::ErrorCardMalformedPinVarLength, var},
    };
    for (const Case& c : cases) {
        const Msg msg = makeMalformedPinMsg(c.keyFile, "PIN", c.minLength, c.maxLength, c.numeric);
        EXPECT_EQ(msg.getId(), c.id) << msgKeyName(c.id);
        EXPECT_TRUE(msg.isError());
        EXPECT_EQ(pairsOf(msg), c.pairs) << msgKeyName(c.id);
    }
}

TEST(MakeDetailText, JoinsWithOneBlankUnlessWhiteSpaceIsThere)
{
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    };
    // A blank, tab or line feed at the seam, on either side, stops the extra blank. A carriage
    // return does not count as white space here, so "Failed.\r" and "Retry" are joined with a
    // blank after it.
    const Case cases[] = {
        {"Failed.", "Retry", "Failed. Retry"},    {"Failed. ", "Retry", "Failed. Retry"},
        {"Failed.\t", "Retry", "Failed.\tRetry"}, {"Failed.\n", "Retry", "Failed.\nRetry"},
        {"Failed.", " Retry", "Failed. Retry"},   {"Failed.\r", "Retry", "Failed.\r Retry"},
    };
    const auto resolver = englishResolver();
    for (const Case& c : cases) {
        const Optional<Msg> joined =
            makeDetailText(resolver, errorMsgFromString(c.first), msgFromString(c.second));
        // Must be an ASSERT, because the lines below dereference the result.
        ASSERT_TRUE(joined.has_value());
        EXPECT_EQ(joined->getId(), MsgId::FROM_STRING);
        EXPECT_TRUE(joined->isError()); // follows the first message
        EXPECT_EQ(joined->findParameter("STRING_VALUE"), std::string(c.joined)) << c.joined;
    }
    // The sides are swapped: an error in second place does not make the joined message an error.
    const Optional<Msg> plain =
        makeDetailText(resolver, msgFromString("a"), errorMsgFromString("b"));
    EXPECT_FALSE(plain->isError());
}

TEST(MakeDetailText, ResolvesCatalogueMessagesBeforeJoining)
{
    const auto resolver = englishResolver();
    const Msg first = Msg::forId(MsgId::ErrorDiskInvalidBankSignature);
    const Optional<Msg> joined = makeDetailText(resolver, first, msgFromString("(detail)"));
    // The expected text is taken from the same resolver, so a new wording in the catalogue does
    // not break this test.
    const std::string firstText = *resolver->resolve(first).getText();
    // An empty first text would count as a missing side and give back the second message alone, so
    // the join would not be tested.
    ASSERT_FALSE(firstText.empty());
    EXPECT_EQ(joined->findParameter("STRING_VALUE"), firstText + " (detail)");
    EXPECT_TRUE(joined->isError());
}

TEST(MakeDetailText, MissingOrEmptySideGivesTheOtherUnchanged)
{
    const auto resolver = englishResolver();
    const Msg a = Msg::forId(MsgId::ErrorWrongPIN);
    // A message with empty text is treated like a missing one. The other side comes back with its
    // own catalogue id and is not turned into a FROM_STRING message.
    const Msg empty = msgFromString("");
    EXPECT_FALSE(makeDetailText(resolver, std::nullopt, std::nullopt).has_value());
    EXPECT_EQ(makeDetailText(resolver, std::nullopt, a)->getId(), MsgId::ErrorWrongPIN);
    EXPECT_EQ(makeDetailText(resolver, a, std::nullopt)->getId(), MsgId::ErrorWrongPIN);
    EXPECT_EQ(makeDetailText(resolver, empty, a)->getId(), MsgId::ErrorWrongPIN);
    EXPECT_EQ(makeDetailText(resolver, a, empty)->getId(), MsgId::ErrorWrongPIN);
}
