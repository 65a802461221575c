#pragma once

#include "ctapisim/CtApiSimulator.h"

#include "cardsim/CardSlot.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace CtApiSim {

// The answer of the terminal or of its card, and who gave it (0 the card in
// slot 1, 1 the terminal).
struct Answer {
    Bytes bytes;
    uint8_t unit = 1;
};

// One CT-BCS card terminal with one slot: the terminal commands of class 20
// (RESET CT, REQUEST ICC, GET STATUS, PERFORM VERIFICATION, MODIFY
// VERIFICATION DATA) and card commands passed to the card while the card it
// activated is still there.
class CtBcsTerminal {
public:
    explicit CtBcsTerminal(TerminalOptions options = {}) : options_(std::move(options)) {}

    void setOptions(TerminalOptions options) { options_ = std::move(options); }
    CardSim::CardSlot& slot() { return slot_; }

    bool isOpen() const noexcept { return open_; }
    void open() { open_ = true; }
    // Closing powers the card down.
    void close();

    Answer terminalCommand(const Bytes& command);
    Answer cardCommand(const Bytes& command);

    void scriptKeypad(KeypadEntry entry) { keypad_.push_back(std::move(entry)); }
    void scriptAnswer(Bytes prefix, Bytes answer) { scripted_.push_back({prefix, answer}); }
    size_t pendingKeypadEntries() const noexcept { return keypad_.size(); }
    const std::vector<Bytes>& terminalCommands() const noexcept { return terminalCommands_; }
    const std::vector<Bytes>& keypadCardCommands() const noexcept { return keypadCommands_; }

private:
    struct Scripted {
        Bytes prefix;
        Bytes answer;
    };

    Answer resetCard(bool returnAtr);
    Answer requestCard(bool returnAtr);
    Answer getStatus(uint8_t unit, uint8_t object) const;
    Answer keypadCommand(const Bytes& command, bool change);
    // The status that refuses a card command, or nothing when the card that
    // was activated is there.
    std::optional<uint16_t> cardUnreachable() const;

    TerminalOptions options_;
    CardSim::CardSlot slot_;
    bool open_ = false;
    // The slot's change count when the card was activated.
    std::optional<uint32_t> session_;
    std::deque<KeypadEntry> keypad_;
    std::deque<Scripted> scripted_;
    std::vector<Bytes> terminalCommands_;
    std::vector<Bytes> keypadCommands_;
};

} // namespace CtApiSim
