#pragma once

#include "support/CardReaderRig.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestCardMedia.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ZsTest {

// One run of a card-medium scenario on a rig: the host of the media, the
// pauses their retry loops took, and the texts no trace line may hold (the
// test card's PINs in every form are there from the start).
class CardScenarioContext {
public:
    // Tries of every retry loop of the media made here.
    static constexpr int32_t kAttempts = 3;

    explicit CardScenarioContext(CardReaderRig& rig);

    // A medium on the rig's reader with `host` (by default this context's
    // host) and a retry policy that counts its pauses instead of sleeping.
    std::unique_ptr<TestCardMedia> makeMedium();
    std::unique_ptr<TestCardMedia> makeMedium(ScriptedCallbacks& otherHost);
    // Inserts the card, starts a medium on it and selects the application.
    std::unique_ptr<TestCardMedia> startOn(std::shared_ptr<CardSim::SimulatedCard> card);

    CardReaderRig& rig;
    ScriptedCallbacks host;
    int32_t pauses = 0;
    std::vector<std::string> secrets;
};

// A scenario of the chip-card medium base over any reader.
struct CardMediaScenario {
    const char* name;
    void (*run)(CardScenarioContext& context);
};

// Every scenario; reader suites instantiate one test per entry, e.g.
//   INSTANTIATE_TEST_SUITE_P(PcscReader, PcscScenarioTest,
//                            ::testing::ValuesIn(cardMediaScenarios()), scenarioName);
const std::vector<CardMediaScenario>& cardMediaScenarios();

// Runs one scenario on the rig, then checks that no trace line of the reader
// or of the hosts holds a secret of the run.
void runCardMediaScenario(const CardMediaScenario& scenario, CardReaderRig& rig);

// The scenario's name, for test names.
template <class ParamInfo> std::string scenarioName(const ParamInfo& info)
{
    return info.param.name;
}

// Test listings and failures show a scenario by its name, not its bytes.
inline void PrintTo(const CardMediaScenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

} // namespace ZsTest
