#pragma once

#include "CardCommon/AbstractCardReader.h"

#include "cardsim/CardSlot.h"

#include <cstdint>
#include <deque>
#include <string>

namespace ZsTest {

// What the reader's keypad does at the next PIN entry: the PIN (and, for a
// change, the new PIN) the user types, or the terminal's own answer instead
// (64 00 timeout, 64 01 cancel, 64 02 new PINs differ, 67 00 wrong length).
struct KeypadOutcome {
    std::string pin;
    std::string newPin;
    uint16_t terminalStatus = 0;
};

// An in-process card reader in front of a simulated card slot. It writes
// every command and answer to its logger under the readers' trace rule, and
// counts how often it was opened.
class SimulatedCardReader : public SecurityApi::AbstractCardReader {
public:
    struct Options {
        std::string name = "Simulated Reader 0";
        bool keypad = false;
        bool display = false;
    };

    SimulatedCardReader(CardSim::CardSlot& slot, Options options,
                        const SecurityApi::CallBackContainer& callbacks = {});

    void scriptKeypad(KeypadOutcome outcome) { keypad_.push_back(std::move(outcome)); }
    int32_t openCount() const noexcept { return opens_; }

    SecurityApi::CardResponse sendTerminalCommand(const SecurityApi::ByteArray& command,
                                                  const std::string& caller) override;
    SecurityApi::CardResponse sendRawTerminalCommand(unsigned char destination,
                                                     const SecurityApi::ByteArray& command,
                                                     const std::string& caller) override;
    SecurityApi::CardResponse sendCardCommand(const SecurityApi::ByteArray& command,
                                              const std::string& caller) override;
    SecurityApi::CardResponse verifyPinClass2AndUp(const SecurityApi::ByteArray& commandTemplate,
                                                   unsigned char minLength, unsigned char maxLength,
                                                   unsigned char pinPosition, int32_t pinFormat,
                                                   const std::string& displayText,
                                                   int32_t messageIndex) override;
    SecurityApi::CardResponse modifyPinClass2AndUp(const SecurityApi::ByteArray& commandTemplate,
                                                   unsigned char minLength, unsigned char maxLength,
                                                   unsigned char oldPinPosition,
                                                   unsigned char newPinPosition, int32_t pinFormat,
                                                   const std::string& displayText,
                                                   int32_t messageIndex1, int32_t messageIndex2,
                                                   int32_t messageIndex3) override;
    bool isCardPresent() override { return slot_.isCardPresent(); }
    std::string getCtApiDllName() const override { return {}; }
    int32_t getPort() const override { return 0; }
    int32_t getTerminal() const override { return 0; }
    bool initializeOnce() override;
    void resetCard() override;
    bool isCtApiCardReader() const override { return false; }
    bool isPcscCardReader() const override { return false; }
    void setCardMedia(SecurityApi::CardMedia* media) override { media_ = media; }
    SecurityApi::CardMedia* getCardMedia() const override { return media_; }
    void evaluateCardReader() override;
    void detectFunctionalUnits() override;

private:
    SecurityApi::CardResponse exchange(const SecurityApi::ByteArray& command,
                                       const std::string& caller);
    SecurityApi::CardResponse terminalAnswer(uint16_t statusWord) const;
    SecurityApi::ByteArray pinField(const std::string& pin, int32_t pinFormat) const;
    KeypadOutcome nextKeypad();

    CardSim::CardSlot& slot_;
    Options options_;
    std::deque<KeypadOutcome> keypad_;
    SecurityApi::CardMedia* media_ = nullptr;
    int32_t opens_ = 0;
};

} // namespace ZsTest
