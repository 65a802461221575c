/*
 * Puts the HBCI card box through its start and terminal code check on a simulated card in reader
 * 0. The sandboxed machine-wide settings have to be written first, then the card inserted, and
 * initCardReader has to start it before the box can be asked for PIN or terminal code. What the
 * run logged is searched afterwards for codes that must not appear. A SECCOS card in the same
 * reader serves as the counterexample.
 */
#include "CardBoxRun.h"

#include "support/BdbCardImage.h"
#include "support/CardFrontEnd.h"

#include "BdbCard/BdbCard.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "SecurityBox/CardSecurityBox.h"
#include "SecurityBox/CardStarterHBCI.h"

#include <gtest/gtest.h>

#include <string>

using namespace CardBoxTest;

namespace {

namespace Bdb = ZsTest::BdbImage;

const std::string kNonStandardCode = "73915046";

// The value goes into the settings text unchecked, so malformed codes reach the code that reads
// them.
std::string machineFile(const std::string& code)
{
    return "[" + kProduct + "]\n" + kBdbNonStandardTerminalCode + "=" + code + "\n";
}

HeapObjectPtr<BaseSecurityBox> bdbBox(const HeapObjectPtr<Logger>& logger, int32_t flags)
{
    return CardSecurityBoxFactoryHBCI().createSecurityBox(
        std::nullopt, SignatureKindAuthentication, 0, makeHeapObject<CidChecker>("", ""),
        makeHeapObject<InputParameters>(), nullptr, logger, "BDB", 0, 2, flags);
}

} // namespace

// The HBCI box starts a BDB card from the card types, with PINs of one digit
// on and the deployment's non-standard terminal code from the machine-wide
// settings; the box tells which code the card took.
TEST(BdbCardBox, StartsTheCardAndTellsWhichTerminalCodeItTook)
{
    // With both flags set and the card's code replaced by the configured one, the answer is 1.
    // With the first flag alone and the card left on its standard code, the answer is 0.
    const struct {
        int32_t flags;
        bool nonStandardOnCard;
        int32_t answer;
    } cases[] = {
        {SecurityApi::BdbCard::kTryNonStandardTerminalCode |
             SecurityApi::BdbCard::kTryNonStandardTerminalCodeFirst,
         true, 1},
        {SecurityApi::BdbCard::kTryNonStandardTerminalCode, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ZsTest::SettingsSandbox settings;
        settings.writeMachineFile(machineFile(kNonStandardCode));
        ZsTest::CardFrontEnd front;
        Bdb::Options options;
        options.initialPin = false;
        options.initialEgPin = false;
        options.pin = "7";
        if (c.nonStandardOnCard) {
            options.egPin = kNonStandardCode;
        }
        const auto bdb = Bdb::make(options);
        front.insert(0, bdb);
        HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
        {
            // The box lives in an inner scope and the logger outside it, so the trace read below
            // also covers what the box logs while it is given up.
            HeapObjectPtr<BaseSecurityBox> box = bdbBox(logger, c.flags);
            box->initCardReader(nullptr);
            EXPECT_EQ(box->getCardType(), "BDB");
            EXPECT_EQ(box->getMinPinLength(), 1);
            EXPECT_TRUE(box->isPinValid(ByteArray(std::string("7"))));
            EXPECT_EQ(box->isPinBlocked(), 0);
            EXPECT_EQ(dynamic_cast<CardSecurityBox&>(*box).verifyTerminalCode(), c.answer);
            box.release();
        }
        const std::string trace = logger->getTraceText();
        EXPECT_NE(trace.find("Initializing BDB card..."), std::string::npos);
        EXPECT_NE(trace.find("BDB-card initialized successfully."), std::string::npos);
        // Each code is looked for as text and as the hex of its characters: "73915046" would also
        // show up as "3733393135303436".
        for (const std::string& secret :
             {kNonStandardCode, ByteArray(kNonStandardCode).toHexString(),
              Bdb::standardCode(options), ByteArray(Bdb::standardCode(options)).toHexString()}) {
            EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
        }
    }
}

// Without a valid setting the non-standard code is never presented.
TEST(BdbCardBox, MalformedSettingIsNoCode)
{
    // Seven digits, a letter in the eighth place, and nine digits: the code must be exactly eight
    // digits, and anything else reads as empty instead of raising an error.
    for (const char* value : {"7391504", "7391504a", "739150466"}) {
        ZsTest::SettingsSandbox settings;
        settings.writeMachineFile(machineFile(value));
        EXPECT_TRUE(readBdbNonStandardTerminalCode().empty()) << value;
    }
    // The same section and key with a valid value gives the code back, which shows that the values
    // above were refused for their form and not because the setting was missed.
    ZsTest::SettingsSandbox settings;
    settings.writeMachineFile(machineFile(kNonStandardCode));
    EXPECT_EQ(readBdbNonStandardTerminalCode().toHexString(),
              ByteArray(kNonStandardCode).toHexString());
}

// The SECCOS card starts normally; the refusal comes from verifyTerminalCode itself, as an
// exception and not as one of its number answers.
TEST(BdbCardBox, TerminalCodeOnlyOnABdbCard)
{
    ZsTest::CardFrontEnd front;
    front.insert(0, card(7));
    BoxRun run;
    run.box->initCardReader(nullptr);
    try {
        dynamic_cast<CardSecurityBox&>(*run.box).verifyTerminalCode();
        FAIL() << "verified";
    } catch (const SecurityApi::NotSupportedException& e) {
        EXPECT_EQ(e.getMessage(), "Terminal pin only supported by BDB cards.");
    }
}
