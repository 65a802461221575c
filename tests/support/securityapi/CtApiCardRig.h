#pragma once

#include "CardCommon/CtApiCardReader.h"
#include "Common/Objects/HeapObjectPtr.h"

#include "ctapisim/CtApiSimulator.h"
#include "platform/SharedLibrary.h"
#include "support/CardReaderRig.h"
#include "support/ScriptedCallbacks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZsTest {

// The CT-API simulator library, loaded as a reader loads it, and its control
// object. The simulator starts empty and is emptied again at the end.
class CtApiSimulator {
public:
    CtApiSimulator();
    ~CtApiSimulator();
    CtApiSimulator(const CtApiSimulator&) = delete;
    CtApiSimulator& operator=(const CtApiSimulator&) = delete;

    // The absolute path of the built simulator library.
    static std::string libraryPath();

    CtApiSim::Control& control() { return *control_; }
    CtApiSim::Control* operator->() { return control_; }

private:
    Platform::SharedLibrary library_;
    CtApiSim::Control* control_ = nullptr;
};

// A CT-API reader on terminal 1, port 1 of the simulator (keypad, no
// display) as a rig for the card-medium scenarios.
class CtApiCardRig : public CardReaderRig {
public:
    static constexpr uint16_t kTerminal = 1;
    static constexpr uint16_t kPort = 1;

    explicit CtApiCardRig(const CtApiSim::TerminalOptions& options = {});
    ~CtApiCardRig() override;

    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader() override
    {
        return reader_;
    }
    void insert(std::shared_ptr<CardSim::SimulatedCard> card) override;
    std::shared_ptr<CardSim::SimulatedCard> remove() override;
    void resetFromOutside() override;
    void scriptKeypad(const KeypadOutcome& outcome) override;
    std::vector<std::string> traceLines() const override { return callbacks_.traceLines(); }

    CtApiSim::Control& simulator() { return simulator_.control(); }
    SecurityApi::CtApiCardReader& ctApiReader() { return *reader_; }
    ScriptedCallbacks& callbacks() { return callbacks_; }

private:
    CtApiSimulator simulator_;
    ScriptedCallbacks callbacks_;
    SecurityApi::HeapObjectPtr<SecurityApi::CtApiCardReader> reader_;
};

} // namespace ZsTest
