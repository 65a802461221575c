#include "VpcdRig.h"

#include "support/CardMediaScenarios.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The card-medium scenarios on the PC/SC reader, opened exclusively and
// shared. The keypad scenarios need a reader with a PIN pad, which vpcd is
// not.
struct Mode {
    const char* name;
    bool shared;
};

class PcscReaderScenario
    : public ::testing::TestWithParam<std::tuple<Mode, ZsTest::CardMediaScenario>> {};

bool needsKeypad(const ZsTest::CardMediaScenario& scenario)
{
    return std::strstr(scenario.name, "Keypad") != nullptr;
}

// The medium's start expects resetCard to fail without a card; the PC/SC
// reader's first resetCard only opens the reader and leaves the card to the
// next command, so the start loop does not ask for the card first.
bool startsWithFirstReset(const ZsTest::CardMediaScenario& scenario)
{
    return std::strncmp(scenario.name, "Start", 5) == 0;
}

} // namespace

TEST_P(PcscReaderScenario, Runs)
{
    const auto& [mode, scenario] = GetParam();
    if (needsKeypad(scenario)) {
        GTEST_SKIP() << "vpcd readers have no keypad";
    }
    if (startsWithFirstReset(scenario)) {
        GTEST_SKIP() << "the first resetCard of a PC/SC reader does not touch the card";
    }
    ZsTest::VpcdRig rig(mode.shared);
    ZsTest::runCardMediaScenario(scenario, rig);
}

INSTANTIATE_TEST_SUITE_P(Vpcd, PcscReaderScenario,
                         ::testing::Combine(::testing::Values(Mode{"Exclusive", false},
                                                              Mode{"Shared", true}),
                                            ::testing::ValuesIn(ZsTest::cardMediaScenarios())),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) + "_" +
                                    std::get<1>(param.param).name;
                         });
