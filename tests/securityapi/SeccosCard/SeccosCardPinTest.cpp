/*
 * Runs the shared table of PIN cases on a reader with keypad, then searches traces for secrets
 * after host PIN entry. The table supplies steps and expectations, while the tests supply the rig.
 * Host answers are queued before the call that consumes them.
 */
#include "support/SeccosPinCases.h"
#include "support/SimulatedCardReader.h"

#include "Common/Values/MediaCodes.h"
#include "SeccosCard/SeccosCard.h"

#include "SeccosCardTestBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SecurityApi;
using namespace ZsTest;

TEST(SeccosCardPins, FailureTable)
{
    for (const PinCase& c : seccosPinCases()) {
        SimulatedCardRig rig({"Simulated Reader 0", true, false});
        runSeccosPinCase(c, rig, [&] { return rig.simulatedReader().keypadMessageIndices(); });
        // An outcome left in the queue means the case asked for fewer keypad entries than it
        // prepared, which its other expectations could miss.
        EXPECT_EQ(rig.simulatedReader().pendingKeypadOutcomes(), 0u) << c.name;
    }
}

TEST(SeccosCardPins, TraceHoldsNoPinPukOrAutomaticTanPin)
{
    SimulatedCardRig rig({"Simulated Reader 0", false, false});
    PinRun run(rig, false);
    run.start({});
    run.host.answerPin("card1234");
    run.medium->verify();
    run.host.answerPin("246810");
    run.medium->verifyDigitalPin();
    // No answer is queued here: this PIN comes from the card image, so it is searched for below
    // through the same default options.
    run.medium->verifyAutoTanPin();
    run.host.answerPin("13579024");
    run.host.answerPin("112233");
    run.medium->resetDigitalPinRetryCounter();
    const Image::Options options;
    for (const std::string& secret :
         {std::string("card1234"), ByteArray(std::string_view("card1234")).toHexString(),
          std::string("246810"), std::string("13579024"), std::string("112233"),
          Image::autoTanPin(options)}) {
        for (const std::string& line : run.rig.traceLines()) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        for (const std::string& line : run.host.traceLines()) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}
