#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Objects/HeapObjectPtr.h"

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZsTest {

// What the reader's keypad does at the next PIN entry: the PIN (and, for a
// change, the new PIN) the user types, or the terminal's own answer instead
// (64 00 timeout, 64 01 cancel, 64 02 new PINs differ, 67 00 wrong length),
// which the reader raises as the real readers do.
struct KeypadOutcome {
    std::string pin;
    std::string newPin;
    uint16_t terminalStatus = 0;
};

// A reader under test in front of simulated cards, whatever its driver: the
// in-process reader, or a PC/SC or CT-API reader in front of the same card
// model. The card-medium scenarios run on any rig. The reader has a keypad;
// its slot starts empty.
class CardReaderRig {
public:
    virtual ~CardReaderRig();

    // The reader under test: the same object on every call.
    virtual SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader() = 0;
    // Card changes. Each returns once the reader under test can see it.
    virtual void insert(std::shared_ptr<CardSim::SimulatedCard> card) = 0;
    virtual std::shared_ptr<CardSim::SimulatedCard> remove() = 0;
    // Another application resets the card in the slot.
    virtual void resetFromOutside() = 0;
    // The next PIN entry on the reader's keypad.
    virtual void scriptKeypad(const KeypadOutcome& outcome) = 0;
    // Every line the reader wrote to its logger so far.
    virtual std::vector<std::string> traceLines() const = 0;
};

} // namespace ZsTest
