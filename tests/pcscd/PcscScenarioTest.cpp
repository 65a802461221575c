#include "VpcdRig.h"

#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/MediaCodes.h"

#include "support/CardMediaScenarios.h"
#include "support/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

namespace {

// The card-medium scenarios on the PC/SC reader, opened exclusively and
// shared. The keypad scenarios need a reader with a PIN pad, which vpcd is
// not.
struct Mode {
    const char* name;
    bool shared;
};

void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.name;
}

class PcscReaderScenario
    : public ::testing::TestWithParam<
          std::tuple<Mode, const ZsTest::ScenarioMedium*, ZsTest::CardMediaScenario>> {};

bool needsKeypad(const ZsTest::CardMediaScenario& scenario)
{
    return std::strstr(scenario.name, "Keypad") != nullptr;
}

// The table's two start scenarios expect the first resetCard to find the
// missing card, as a CT-API reader's does. A PC/SC reader's first resetCard
// only opens the reader and leaves the card to the next command, so the
// start loop takes no turn: the missing card is seen by the card check's
// first command, which re-establishes the card as for a card pulled (request
// "medium still missing") and reopens the reader; that reset connects and,
// with the card still missing, ends the start with its InitMediaException.
// These are the two scenarios as they run on a PC/SC reader.
void startWithoutCardAsksOnceAndFails(ZsTest::CardScenarioContext& c)
{
    using namespace SecurityApi;
    auto medium = c.makeScenarioMedium();
    EXPECT_EQ(ZsTest::messageOf<InitMediaException>([&] { medium->start(); }),
              formatMessage(MessageId::SCardConnectNoChipcardInserted));
    EXPECT_EQ(c.host.mediaRequests(), std::vector<int32_t>{PinRequest::MediumStillMissing});
    EXPECT_EQ(c.pauses, 0);
}

void startWaitsForTheCardOrItsCancel(ZsTest::CardScenarioContext& c)
{
    using namespace SecurityApi;
    auto medium = c.makeScenarioMedium();
    c.host.answerMedia(1);
    EXPECT_EQ(ZsTest::messageOf<UserBreakException>([&] { medium->start(); }),
              formatMessage(MessageId::UserCancelledInsertionMedium));
    c.host.answerMediaAfter([&] { c.rig.insert(c.makeCard("CARD-A")); }, 0);
    medium->start();
    EXPECT_EQ(medium->getMediaId(), c.medium.identityOf("CARD-A"));
    EXPECT_EQ(c.host.mediaRequests(), (std::vector<int32_t>{PinRequest::MediumStillMissing,
                                                            PinRequest::MediumStillMissing}));
    EXPECT_TRUE(c.medium.identitySelected(*medium));
}

// The PC/SC form of a scenario of the table, or the scenario itself.
ZsTest::CardMediaScenario onPcsc(const ZsTest::CardMediaScenario& scenario)
{
    if (std::strcmp(scenario.name, "StartWithoutCardEndsWithinItsBound") == 0) {
        return {scenario.name, &startWithoutCardAsksOnceAndFails};
    }
    if (std::strcmp(scenario.name, "StartWaitsForTheCardOrItsCancel") == 0) {
        return {scenario.name, &startWaitsForTheCardOrItsCancel};
    }
    return scenario;
}

} // namespace

TEST_P(PcscReaderScenario, Runs)
{
    const auto& [mode, medium, scenario] = GetParam();
    if (needsKeypad(scenario)) {
        GTEST_SKIP() << "vpcd readers have no keypad";
    }
    ZsTest::VpcdRig rig(mode.shared);
    ZsTest::runCardMediaScenario(onPcsc(scenario), rig, *medium);
}

INSTANTIATE_TEST_SUITE_P(Vpcd, PcscReaderScenario,
                         ::testing::Combine(::testing::Values(Mode{"Exclusive", false},
                                                              Mode{"Shared", true}),
                                            ::testing::ValuesIn(ZsTest::scenarioMedia()),
                                            ::testing::ValuesIn(ZsTest::cardMediaScenarios())),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    std::get<1>(param.param)->name + "_" +
                                    std::get<2>(param.param).name;
                         });
