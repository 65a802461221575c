#pragma once

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The CT-API simulator: a driver library exporting CT_init, CT_data and
// CT_close, with one CT-BCS card terminal per terminal number in front of
// the card model of cardsim. Tests load the library as the system would and
// script it through the control object that the same loaded library hands
// out (ctapisim_control), so the terminals they script are the ones the
// reader under test drives.
namespace CtApiSim {

using Bytes = CardSim::Bytes;

// The name of the exported function that returns the control object.
inline constexpr const char* kControlSymbol = "ctapisim_control";

// What the keypad does at the next PIN entry: the PIN (and, for a change,
// the new PIN) the user types, or the terminal's own status instead (64 00
// timeout, 64 01 cancel, 64 02 new PINs differ, ...). Without a scripted
// entry the keypad times out (64 00).
struct KeypadEntry {
    std::string pin;
    std::string newPin;
    uint16_t terminalStatus = 0;
};

struct TerminalOptions {
    bool keypad = true;
    bool display = false;
    // The data of GET STATUS manufacturer (tag 46); by default no maker the
    // readers know.
    Bytes manufacturer = {0x46, 0x0F, 'D',  'E',  'Z',  'S',  'I',  'M', 'C',
                          'T',  0x30, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30};
};

// Terminal answers for a card that cannot be reached: none in the slot, or
// one that was exchanged, removed or reset since the terminal activated it.
inline constexpr uint16_t kNoCard = 0x64A1;
inline constexpr uint16_t kCardNotActivated = 0x64A2;

class Control {
public:
    // Closes every terminal and forgets them, their cards, scripts and the log.
    virtual void reset() = 0;
    // A terminal is made with default options at its first CT_init.
    virtual void configureTerminal(uint16_t ctn, const TerminalOptions& options) = 0;
    virtual void insertCard(uint16_t ctn, std::shared_ptr<CardSim::SimulatedCard> card) = 0;
    virtual std::shared_ptr<CardSim::SimulatedCard> removeCard(uint16_t ctn) = 0;
    // Another application resets the card in the slot.
    virtual void resetCardFromOutside(uint16_t ctn) = 0;
    virtual void scriptKeypad(uint16_t ctn, const KeypadEntry& entry) = 0;
    // The next terminal command of that terminal starting with `prefix` is
    // answered with `answer` (data and status word) instead.
    virtual void scriptTerminalAnswer(uint16_t ctn, const Bytes& prefix, const Bytes& answer) = 0;
    // The next CT_init, or CT_data, of any terminal returns this code and
    // does nothing else.
    virtual void scriptInitCode(int8_t code) = 0;
    virtual void scriptDataCode(int8_t code) = 0;

    // One line per call: "CT_init ctn=1 pn=1 -> 0", "CT_data ctn=1 dad=1
    // 2011000000 -> 9000 sad=1 rc=0", "CT_close ctn=1 -> 0". Commands that
    // carry a PIN show their header only.
    virtual std::vector<std::string> log() const = 0;
    // Every terminal command (dad 1) the terminal received, in order.
    virtual std::vector<Bytes> terminalCommands(uint16_t ctn) const = 0;
    // The card commands the terminal built from keypad entries.
    virtual std::vector<Bytes> keypadCardCommands(uint16_t ctn) const = 0;
    virtual bool isOpen(uint16_t ctn) const = 0;
    virtual size_t pendingKeypadEntries(uint16_t ctn) const = 0;

protected:
    ~Control() = default;
};

using ControlFunction = Control* (*)();

} // namespace CtApiSim
