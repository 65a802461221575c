#include "support/CardMediaScenarios.h"
#include "support/SimulatedCardReader.h"

#include <gtest/gtest.h>

namespace {

class InProcessReaderScenario : public ::testing::TestWithParam<ZsTest::CardMediaScenario> {};

} // namespace

TEST_P(InProcessReaderScenario, Runs)
{
    ZsTest::SimulatedCardRig rig;
    ZsTest::runCardMediaScenario(GetParam(), rig);
}

INSTANTIATE_TEST_SUITE_P(CardMedia, InProcessReaderScenario,
                         ::testing::ValuesIn(ZsTest::cardMediaScenarios()),
                         [](const auto& param) { return ZsTest::scenarioName(param); });
