#include "KeypadRig.h"

#include "support/CardMediaScenarios.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

namespace {

// The card-medium scenarios that type PINs on the keypad, on the readers of
// our driver: each PIN route (direct features, start/finish with key
// polling, FF 91 tunnel), the KOBIL reading of insertion offsets, and one
// reader opened in shared mode.
struct Route {
    const char* name;
    const char* profile;
    bool shared;
};

void PrintTo(const Route& route, std::ostream* out)
{
    *out << route.name;
}

class KeypadReaderScenario
    : public ::testing::TestWithParam<
          std::tuple<Route, const ZsTest::ScenarioMedium*, ZsTest::CardMediaScenario>> {};

std::vector<ZsTest::CardMediaScenario> scenariosWhere(bool keypad)
{
    std::vector<ZsTest::CardMediaScenario> out;
    for (const auto& scenario : ZsTest::cardMediaScenarios()) {
        // The first resetCard of a PC/SC reader leaves the card to the next
        // command, which the start scenarios do not expect (as on vpcd).
        const bool start = std::strncmp(scenario.name, "Start", 5) == 0;
        if ((std::strstr(scenario.name, "Keypad") != nullptr) == keypad && !start) {
            out.push_back(scenario);
        }
    }
    return out;
}

} // namespace

TEST_P(KeypadReaderScenario, Runs)
{
    const auto& [route, medium, scenario] = GetParam();
    ZsTest::KeypadRig rig(route.profile, route.shared);
    ZsTest::runCardMediaScenario(scenario, rig, *medium);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, KeypadReaderScenario,
    ::testing::Combine(
        ::testing::Values(Route{"Direct", "direct", false}, Route{"Kobil", "kobil", false},
                          Route{"StartFinish", "startfinish", false},
                          Route{"Tunnel", "tunnel", false}, Route{"SharedDirect", "direct", true}),
        ::testing::ValuesIn(ZsTest::scenarioMedia()), ::testing::ValuesIn(scenariosWhere(true))),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param)->name +
               "_" + std::get<2>(param.param).name;
    });

// The other scenarios on one reader of the driver: card changes, resets from
// outside and second media go through its power and presence handling.
class DriverCardScenario
    : public ::testing::TestWithParam<
          std::tuple<const ZsTest::ScenarioMedium*, ZsTest::CardMediaScenario>> {};

TEST_P(DriverCardScenario, Runs)
{
    const auto& [medium, scenario] = GetParam();
    ZsTest::KeypadRig rig("direct");
    ZsTest::runCardMediaScenario(scenario, rig, *medium);
}

INSTANTIATE_TEST_SUITE_P(Driver, DriverCardScenario,
                         ::testing::Combine(::testing::ValuesIn(ZsTest::scenarioMedia()),
                                            ::testing::ValuesIn(scenariosWhere(false))),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param)->name) + "_" +
                                    std::get<1>(param.param).name;
                         });
