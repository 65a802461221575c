#pragma once

#include "CardCommon/AbstractCardReader.h"
#include "Common/Objects/HeapObjectPtr.h"

#include "cardsim/CardSlot.h"
#include "secodersim/SecoderModel.h"
#include "support/CardReaderRig.h"
#include "support/RecordingLogger.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZsTest {

// An in-process card reader in front of a simulated card slot. It writes
// every command and answer to its logger under the readers' trace rule, and
// counts how often it was opened. Like the PC/SC and CT-API readers it
// raises InitMediaException when there is no card, and when the card was
// removed, exchanged or reset since the reader last reset or connected it.
class SimulatedCardReader : public SecurityApi::AbstractCardReader {
public:
    struct Options {
        std::string name = "Simulated Reader 0";
        bool keypad = false;
        bool display = false;
        int16_t manufacturer = kManufacturerUnknown;
    };

    SimulatedCardReader(CardSim::CardSlot& slot, Options options,
                        const SecurityApi::CallBackContainer& callbacks = {});

    void scriptKeypad(KeypadOutcome outcome) { keypad_.push_back(std::move(outcome)); }
    // The next terminal command (other than the ICC reset, request and
    // status) is answered with this status word by the terminal.
    void scriptTerminalAnswer(uint16_t statusWord) { terminalAnswers_.push_back(statusWord); }
    // The next card command that starts with `prefix` does not reach the
    // card: the reader answers it itself with this status word (origin 1),
    // as a terminal does for a card that stopped answering.
    void scriptReaderAnswer(const SecurityApi::ByteArray& prefix, uint16_t statusWord)
    {
        readerAnswers_.push_back({prefix, statusWord});
    }
    // Secoder commands (class 20, instructions 70 to 7F) go to the model.
    void attachSecoder(std::shared_ptr<SecoderSim::SecoderModel> secoder)
    {
        secoder_ = std::move(secoder);
    }
    size_t pendingKeypadOutcomes() const noexcept { return keypad_.size(); }
    // The message indices of every keypad entry so far, one list per entry.
    const std::vector<std::vector<int32_t>>& keypadMessageIndices() const noexcept
    {
        return messageIndices_;
    }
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
    void ctExit() override;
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
    // The typed outcome, or the terminal's answer raised as an exception.
    KeypadOutcome nextKeypad(bool change);
    void connect();
    void checkSession();

    CardSim::CardSlot& slot_;
    Options options_;
    std::deque<KeypadOutcome> keypad_;
    std::deque<uint16_t> terminalAnswers_;
    struct ReaderAnswer {
        SecurityApi::ByteArray prefix;
        uint16_t statusWord;
    };
    std::deque<ReaderAnswer> readerAnswers_;
    std::shared_ptr<SecoderSim::SecoderModel> secoder_;
    // The slot's change count when the card was last reset or connected.
    std::optional<uint32_t> session_;
    SecurityApi::CardMedia* media_ = nullptr;
    int32_t opens_ = 0;
    std::vector<std::vector<int32_t>> messageIndices_;
};

// The in-process reader with a keypad as a rig for the card-medium
// scenarios; its slot changes are seen at once.
class SimulatedCardRig : public CardReaderRig {
public:
    explicit SimulatedCardRig(SimulatedCardReader::Options options = {"Simulated Reader 0", true,
                                                                      false});

    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader() override
    {
        return reader_;
    }
    void insert(std::shared_ptr<CardSim::SimulatedCard> card) override;
    std::shared_ptr<CardSim::SimulatedCard> remove() override { return slot_.remove(); }
    void resetFromOutside() override { slot_.resetFromOutside(); }
    void scriptKeypad(const KeypadOutcome& outcome) override { reader_->scriptKeypad(outcome); }
    std::vector<std::string> traceLines() const override { return logger_->lines; }

    SimulatedCardReader& simulatedReader() { return *reader_; }
    CardSim::CardSlot& slot() { return slot_; }

private:
    CardSim::CardSlot slot_;
    SecurityApi::HeapObjectPtr<RecordingLogger> logger_;
    SecurityApi::HeapObjectPtr<SimulatedCardReader> reader_;
};

} // namespace ZsTest
