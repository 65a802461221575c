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

// A medium the scenarios run with, on cards made for it: the test card's
// medium, or a SECCOS card whose standard application also holds the test
// card's files and its format-2 PIN, with the test card's PIN as card PIN.
struct ScenarioMedium {
    const char* name;
    uint8_t cardPinReference;
    SecurityApi::ByteArray (*applicationId)();
    // The card's first command when the medium reads the card's identity,
    // and the instruction that reads it.
    SecurityApi::ByteArray (*identityFirstCommand)();
    uint8_t identityInstruction;
    // Whether the medium announces a keypad entry to the host first.
    bool announcesKeypadEntry;
    // A card with this identity (it tells cards apart); `seed` fixes its
    // challenges. `secrets` gets what no trace line may show of it.
    std::shared_ptr<CardSim::SimulatedCard> (*makeCard)(const std::string& identity, uint32_t seed,
                                                        std::vector<std::string>& secrets);
    // What the medium reads as the identity of such a card.
    SecurityApi::ByteArray (*identityOf)(const std::string& identity);
    std::unique_ptr<SecurityApi::CardMedia> (*make)(
        SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader,
        const SecurityApi::CallBackContainer& callbacks);
    bool (*applicationSelected)(const SecurityApi::CardMedia& medium);
    // Whether the application the identity is read in is selected.
    bool (*identitySelected)(const SecurityApi::CardMedia& medium);
};

const ScenarioMedium& testCardMedium();
const ScenarioMedium& seccosMedium();
// Both media, for suites that run the table with each.
const std::vector<const ScenarioMedium*>& scenarioMedia();

// Test listings show a medium by its name.
inline void PrintTo(const ScenarioMedium* medium, std::ostream* out)
{
    *out << medium->name;
}

// One run of a card-medium scenario on a rig: the host of the media, the
// pauses their retry loops took, and the texts no trace line may hold (the
// test card's PINs in every form are there from the start).
class CardScenarioContext {
public:
    // Tries of every retry loop of the media made here.
    static constexpr int32_t kAttempts = 3;

    explicit CardScenarioContext(CardReaderRig& rig,
                                 const ScenarioMedium& medium = testCardMedium());

    // A card for the scenario's medium (see ScenarioMedium::makeCard).
    std::shared_ptr<CardSim::SimulatedCard> makeCard(const std::string& identity,
                                                     uint32_t seed = 1);
    // The scenario's medium on the rig's reader, as makeMedium below.
    std::unique_ptr<SecurityApi::CardMedia> makeScenarioMedium();
    std::unique_ptr<SecurityApi::CardMedia> makeScenarioMedium(ScriptedCallbacks& otherHost);
    // Inserts the card, starts the scenario's medium on it and selects the
    // standard application.
    std::unique_ptr<SecurityApi::CardMedia>
    startScenarioMedium(std::shared_ptr<CardSim::SimulatedCard> card);

    // A medium on the rig's reader with `host` (by default this context's
    // host) and a retry policy that counts its pauses instead of sleeping.
    std::unique_ptr<TestCardMedia> makeMedium();
    std::unique_ptr<TestCardMedia> makeMedium(ScriptedCallbacks& otherHost);
    // Inserts the card, starts a medium on it and selects the application.
    std::unique_ptr<TestCardMedia> startOn(std::shared_ptr<CardSim::SimulatedCard> card);

    CardReaderRig& rig;
    const ScenarioMedium& medium;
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
void runCardMediaScenario(const CardMediaScenario& scenario, CardReaderRig& rig,
                          const ScenarioMedium& medium = testCardMedium());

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
