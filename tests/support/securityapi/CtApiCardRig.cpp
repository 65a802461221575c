/*
 * Loads the CT-API simulator library, configures one terminal in it and puts a card reader on that
 * terminal for tests. Card insertion, removal, outside resets and keypad scripts go to the
 * simulator's control object, while the reader reaches the same terminal through the library path.
 * The simulator is reset on construction and again on destruction, so no card or terminal setting
 * passes from one rig to the next.
 */
#include "support/CtApiCardRig.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace ZsTest {

CtApiSimulator::CtApiSimulator()
{
    if (!library_.load(libraryPath())) {
        throw std::runtime_error("cannot load the CT-API simulator: " + library_.lastError());
    }
    const auto control =
        reinterpret_cast<CtApiSim::ControlFunction>(library_.symbol(CtApiSim::kControlSymbol));
    if (control == nullptr) {
        throw std::runtime_error("the CT-API simulator exports no control function");
    }
    control_ = control();
    control_->reset();
}

CtApiSimulator::~CtApiSimulator()
{
    // The body runs before library_ is destroyed, so the control object can still be called here.
    control_->reset();
}

std::string CtApiSimulator::libraryPath()
{
    return ZS_CTAPISIM_LIBRARY;
}

CtApiCardRig::CtApiCardRig(const CtApiSim::TerminalOptions& options)
{
    // The terminal is configured before a reader is made for it.
    simulator().configureTerminal(kTerminal, options);
    reader_ = SecurityApi::makeHeapObject<SecurityApi::CtApiCardReader>(
        CtApiSimulator::libraryPath(), kPort, kTerminal, SecurityApi::AbstractCardReader::kPinOnPc,
        callbacks_.container(), "CT-API Terminal 1");
}

CtApiCardRig::~CtApiCardRig()
{
    // The media handed the reader their hosts' callbacks; those are gone
    // before the rig, so the reader's last trace lines come back here.
    reader_->setCallBackContainer(callbacks_.container());
}

void CtApiCardRig::insert(std::shared_ptr<CardSim::SimulatedCard> card)
{
    simulator().insertCard(kTerminal, std::move(card));
}

std::shared_ptr<CardSim::SimulatedCard> CtApiCardRig::remove()
{
    return simulator().removeCard(kTerminal);
}

void CtApiCardRig::resetFromOutside()
{
    simulator().resetCardFromOutside(kTerminal);
}

void CtApiCardRig::scriptKeypad(const KeypadOutcome& outcome)
{
    simulator().scriptKeypad(kTerminal, {outcome.pin, outcome.newPin, outcome.terminalStatus});
}

} // namespace ZsTest
