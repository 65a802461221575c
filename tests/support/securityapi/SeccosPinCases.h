#pragma once

#include "Common/Messages/Messages.h"
#include "SeccosCard/SeccosCard.h"

#include "support/CardReaderRig.h"
#include "support/ScriptedCallbacks.h"
#include "support/SeccosCardImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZsTest {

// One run of a SECCOS PIN case: a card made by SeccosImage in the rig's
// reader, a host and the started medium; PINs typed on the host, or on the
// keypad.
struct PinRun {
    PinRun(CardReaderRig& rigUnderTest, bool keypad);

    void start(const SeccosImage::Options& options);
    // Whether a command starting with these hexadecimal digits reached the
    // card since the start.
    bool sent(const std::string& prefix) const;

    CardReaderRig& rig;
    ScriptedCallbacks host;
    std::shared_ptr<CardSim::SimulatedCard> card;
    std::unique_ptr<SecurityApi::SeccosCard> medium;
};

// A case of the SECCOS PIN handling and what the host, the reader and the
// card see of it. The card PIN is "13572468" (a keypad types digits only).
struct PinCase {
    const char* name;
    bool keypad;
    void (*prepare)(SeccosImage::Options&);
    void (*script)(PinRun&);
    void (*operation)(SecurityApi::SeccosCard&);
    std::string raised; // the exception's name, empty for none
    int32_t pinKind;
    // Statuses other than 3800002, PIN requests and medium requests.
    std::vector<int32_t> statuses;
    std::vector<int32_t> pinRequests;
    std::vector<int32_t> mediaRequests;
    // The message indices of each keypad entry.
    std::vector<std::vector<int32_t>> indices;
    void (*check)(PinRun&);
    // The exception's message, when one is named.
    std::optional<SecurityApi::MessageId> message = std::nullopt;
};

const std::vector<PinCase>& seccosPinCases();

// The message indices of the keypad entries the rig's reader has seen.
using KeypadIndices = std::function<std::vector<std::vector<int32_t>>()>;

// Runs one case on the rig and checks it; the card is removed afterwards.
void runSeccosPinCase(const PinCase& c, CardReaderRig& rig, const KeypadIndices& indices);

} // namespace ZsTest
