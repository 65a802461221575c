#pragma once

#include "pcscdriver/DriverWire.h"
#include "pcscdriver/Part10Structure.h"
#include "pcscdriver/ReaderProfile.h"

#include "cardsim/CardSlot.h"
#include "secodersim/SecoderModel.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace PcscDriver {

// What the user does at the next PIN entry on the keypad: the PINs typed
// (the current one, and for a change the new one, typed twice alike), or
// the reader's own ending instead (64 00 time-out, 64 01 cancel, 64 02 new
// PINs differ, or any other status word the reader answers itself).
struct KeypadEntry {
    std::string pin;
    std::string newPin;
    uint16_t readerStatus = 0;
};

// One emulated reader of a profile: its slot with the card model, its
// scripted keypad, and the log of the PIN structures and control codes it
// received. The test side of the driver answers pcscd's requests with it.
class EmulatedReader {
public:
    explicit EmulatedReader(const ReaderProfile& profile);

    const ReaderProfile& profile() const noexcept { return profile_; }

    void insert(std::shared_ptr<CardSim::SimulatedCard> card);
    std::shared_ptr<CardSim::SimulatedCard> remove();
    void scriptKeypad(KeypadEntry entry);
    // A keypad that answers "no key yet" to every poll from now on.
    void keepKeysSilent(bool silent);
    // Runs `use` on the Secoder model of a Secoder profile (under the
    // reader's lock); false for a reader without one.
    bool withSecoder(const std::function<void(SecoderSim::SecoderModel&)>& use);
    // The keys the next start/finish entry reports to GET_KEY_PRESSED, in
    // place of those its keypad entry makes (one phase: 00, 2B per digit,
    // 0D).
    void scriptKeys(std::vector<uint8_t> keys);
    // The PIN structures received, as received.
    std::vector<Bytes> structures() const;
    // The control codes pcscd handed on, in order.
    std::vector<uint32_t> controlCodes() const;
    // The commands the keypad sent to the card, PINs inserted.
    std::vector<Bytes> keypadCommands() const;

    // One request of the driver; the answer's result is an IFD code.
    int32_t handle(Op op, uint32_t arg, const Bytes& payload, Bytes& answer);

private:
    struct Pending {
        PinStructure structure;
        std::optional<KeypadEntry> entry;
    };

    Bytes atr() const;
    int32_t control(uint32_t code, const Bytes& input, Bytes& answer);
    Bytes transmit(const Bytes& command);
    Bytes tunnel(const Bytes& command);
    Bytes terminalCommand(const Bytes& command);
    // A Secoder command (class 20) for the model; 6D 00 without one.
    Bytes secoderCommand(const Bytes& command);
    Bytes featureList() const;
    // The outcome of a PIN entry on the structure: the card's answer or the
    // reader's status word.
    Bytes enter(const PinStructure& structure, const std::optional<KeypadEntry>& entry);
    std::optional<KeypadEntry> nextEntry();
    void startKeyPhases(const PinStructure& structure, const std::optional<KeypadEntry>& entry);

    const ReaderProfile& profile_;
    mutable std::mutex mutex_;
    CardSim::CardSlot slot_;
    std::deque<KeypadEntry> keypad_;
    std::deque<uint8_t> keys_;
    std::optional<std::vector<uint8_t>> scriptedKeys_;
    bool silentKeys_ = false;
    std::optional<Pending> pending_;
    std::vector<Bytes> structures_;
    std::vector<uint32_t> controlCodes_;
    std::vector<Bytes> keypadCommands_;
    std::optional<SecoderSim::SecoderModel> secoder_;
};

} // namespace PcscDriver
