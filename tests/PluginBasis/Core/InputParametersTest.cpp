#include "Core/InputParameters.h"
#include "Core/ParameterNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

HeapObjectPtr<InputParameters> makeParameters()
{
    return makeHeapObject<InputParameters>();
}

} // namespace

TEST(InputParameters, AbsentEmptyAndDefaultValues)
{
    auto params = makeParameters();
    EXPECT_TRUE(params->isEmpty());
    EXPECT_EQ(params->toText(), "");
    EXPECT_EQ(params->get("Language"), "");
    EXPECT_EQ(params->get("Language", "EN"), "EN");

    params->set("Language", "");
    EXPECT_FALSE(params->isEmpty());
    EXPECT_EQ(params->get("Language"), "");
    EXPECT_EQ(params->get("Language", "EN"), "");
    EXPECT_EQ(params->get("language"), "") << "names are case-sensitive";
}

TEST(InputParameters, HoldersShareOneMapAndTextKeepsFirstPlace)
{
    auto params = makeParameters();
    HeapObjectPtr<InputParameters> other = params;
    params->set("UserID", " anna ");
    other->set("BankCode", "12345678");
    params->set("UserID", "bert");

    EXPECT_EQ(other->get("UserID"), "bert");
    EXPECT_EQ(params->toText(), "UserID = \"bert\"\nBankCode = \"12345678\"\n");
    params->set("Mode", " Sign\t");
    EXPECT_EQ(params->get("Mode"), " Sign\t") << "values are stored unchanged";
}

TEST(InputParameters, TraceTextHidesTheAdditionalPostData)
{
    auto params = makeParameters();
    params->set("AdditionalPostData", "session=secret-token");
    params->set("UserID", "anna");
    const std::string text = params->toText();
    EXPECT_EQ(text, "AdditionalPostData = (hidden, 20 characters)\nUserID = \"anna\"\n");
    EXPECT_EQ(text.find("secret-token"), std::string::npos);
}

TEST(InputParameters, ModeFlags)
{
    auto params = makeParameters();
    EXPECT_FALSE(params->hasModeFlag("NoCancelButton"));
    params->set("ModeFlags", "NoCancelButton,SkipInsertCardStep");
    EXPECT_TRUE(params->hasModeFlag("NoCancelButton"));
    EXPECT_TRUE(params->hasModeFlag("SkipInsertCardStep"));
    EXPECT_FALSE(params->hasModeFlag("nocancelbutton"));
    EXPECT_FALSE(params->hasModeFlag("NoCancel"));

    params->set("ModeFlags", " ,, HideBankInformation ,\tIgnoreGuiParameters\r\n,");
    EXPECT_TRUE(params->hasModeFlag("HideBankInformation"));
    EXPECT_TRUE(params->hasModeFlag("IgnoreGuiParameters"));
    EXPECT_FALSE(params->hasModeFlag(""));
}

TEST(InputParameters, ModeIsLowerCasedTrimmedAndSignWhenEmpty)
{
    const struct {
        const char* value; // null: absent
        const char* mode;
    } cases[] = {{nullptr, "sign"},
                 {"", "sign"},
                 {" \t\r\n", "sign"},
                 {"Info", "info"},
                 {" ChangePin\n", "changepin"}};
    for (const auto& c : cases) {
        auto params = makeParameters();
        if (c.value != nullptr) {
            params->set("Mode", c.value);
        }
        EXPECT_EQ(params->getMode(), c.mode) << (c.value ? c.value : "(absent)");
        EXPECT_TRUE(params->isMode(std::string(" ") + c.mode + "\t"));
        EXPECT_FALSE(params->isMode("login"));
    }
    auto params = makeParameters();
    params->set("Mode", "LOGIN");
    EXPECT_TRUE(params->isMode("Login"));
}

TEST(InputParameters, NewBankKeyGroups)
{
    auto params = makeParameters();
    EXPECT_EQ(params->getNewBankKeys(0), NewBankKeys{});

    // Group 1 without a version: group 2 never counts.
    params->set("NewBankKeysSignature1", "sig1");
    params->set("NewBankKeysSignKeyNumber1", "1");
    params->setNewBankKeys({"sig2", "2", "3", "", "", "cert2"}, 2);
    EXPECT_EQ(params->countNewBankKeys(), 0);
    params->set("NewBankKeysSignKeyVersion1", "1");
    EXPECT_EQ(params->countNewBankKeys(), 2);
    EXPECT_EQ(params->getNewBankKeys(2), (NewBankKeys{"sig2", "2", "3", "", "", "cert2"}));

    // A refused group stores nothing.
    EXPECT_FALSE(params->addNewBankKeys("sig", "", "1", "mod", "exp", ""));
    EXPECT_FALSE(params->addNewBankKeys("", "1", "1", "", "", ""));
    EXPECT_EQ(params->get("NewBankKeysSignKeyModulus3"), "");
    EXPECT_EQ(params->countNewBankKeys(), 2);

    // setNewBankKeys below 1 does nothing.
    const std::string before = params->toText();
    params->setNewBankKeys({"x", "x", "x", "x", "x", "x"}, 0);
    EXPECT_EQ(params->toText(), before);
}

TEST(InputParameters, AddedGroupReplacesAnIncompleteOne)
{
    auto params = makeParameters();
    ASSERT_TRUE(params->addNewBankKeys("sig1", "1", "2", "mod1", "exp1", ""));
    params->set("NewBankKeysSignKeyModulus2", "stale");
    ASSERT_TRUE(params->addNewBankKeys("sig2", "3", "4", "", "", "cert2"));
    EXPECT_EQ(params->countNewBankKeys(), 2);
    EXPECT_EQ(params->getNewBankKeys(2), (NewBankKeys{"sig2", "3", "4", "", "", "cert2"}));
    EXPECT_EQ(params->getNewBankKeys(1), (NewBankKeys{"sig1", "1", "2", "mod1", "exp1", ""}));
}

TEST(InputParameters, OrderData)
{
    auto params = makeParameters();
    EXPECT_EQ(params->countOrderData(), 0);
    EXPECT_EQ(params->getOrderData(0), "");
    params->set("OrderData0", "zero");
    EXPECT_EQ(params->getOrderData(0), "") << "numbers start at 1";

    params->set("OrderData1", "a");
    params->set("OrderData3", "c");
    EXPECT_EQ(params->countOrderData(), 1) << "stops at the first empty number";

    // An empty value is stored and the next add writes the same number.
    params->addOrderData("");
    EXPECT_EQ(params->countOrderData(), 1);
    EXPECT_NE(params->toText().find("OrderData2 = \"\"\n"), std::string::npos);
    params->addOrderData("b");
    EXPECT_EQ(params->getOrderData(2), "b");
    EXPECT_EQ(params->countOrderData(), 3);
    params->addOrderData("d");
    EXPECT_EQ(params->getOrderData(4), "d");
}

TEST(ParameterNames, TablesHoldTheContractNames)
{
    EXPECT_EQ(kPlainParameterNames.front(), "AdditionalPostData");
    EXPECT_EQ(kPlainParameterNames.back(), "ZoomReferenceWidth");
    EXPECT_EQ(kPlainParameterNames[34], "HhdChallenge");
    const std::set<std::string_view> names(kPlainParameterNames.begin(),
                                           kPlainParameterNames.end());
    EXPECT_EQ(names.size(), 104u);
    EXPECT_EQ(names.count(""), 0u);
    EXPECT_EQ(names.count(ParamName::OrderData), 0u) << "numbered names are not in the table";

    const std::set<std::string_view> flags(kModeFlags.begin(), kModeFlags.end());
    EXPECT_EQ(flags.size(), 42u);
    EXPECT_EQ(kModeFlags.front(), "ActivateUserKeys");
    EXPECT_EQ(kModeFlags.back(), "ReturnWrongPassword");
    EXPECT_EQ(ModeFlag::StartResponseParamNameWithLowerCase, "StartResponseParamNameWithLowerCase");
}
