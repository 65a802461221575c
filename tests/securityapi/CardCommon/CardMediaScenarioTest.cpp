/*
 * Runs the shared card media scenarios in this process, pairing each medium with each scenario on
 * a simulated reader.
 */
#include "support/CardMediaScenarios.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

class InProcessReaderScenario
    : public ::testing::TestWithParam<
          std::tuple<const ZsTest::ScenarioMedium*, ZsTest::CardMediaScenario>> {};

} // namespace

TEST_P(InProcessReaderScenario, Runs)
{
    const auto& [medium, scenario] = GetParam();
    // A new rig for each run, so that no card state passes from one scenario to the next.
    ZsTest::SimulatedCardRig rig;
    ZsTest::runCardMediaScenario(scenario, rig, *medium);
}

INSTANTIATE_TEST_SUITE_P(CardMedia, InProcessReaderScenario,
                         ::testing::Combine(::testing::ValuesIn(ZsTest::scenarioMedia()),
                                            ::testing::ValuesIn(ZsTest::cardMediaScenarios())),
                         [](const auto& param) {
                             // Joining both names keeps the names distinct within the suite, as
                             // GoogleTest demands.
                             return std::string(std::get<0>(param.param)->name) + "_" +
                                    std::get<1>(param.param).name;
                         });
