#pragma once

#include "PcscReader/PcscCardReaderManager.h"

#include "pcscd/PcscDaemon.h"
#include "pcscd/VpcdCard.h"
#include "support/CardReaderRig.h"
#include "support/RecordingLogger.h"
#include "support/ScriptedCallbacks.h"

#include <memory>
#include <string>
#include <vector>

namespace ZsTest {

// The PC/SC reader on the first vpcd reader of a private pcscd. Card changes
// return once pcscd has seen them. A reset from outside is a short pull of
// the card: with the reader's exclusive connection no other program could
// reset it.
class VpcdRig : public CardReaderRig {
public:
    explicit VpcdRig(bool shared);
    ~VpcdRig() override;

    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader() override;
    void insert(std::shared_ptr<CardSim::SimulatedCard> card) override;
    std::shared_ptr<CardSim::SimulatedCard> remove() override;
    void resetFromOutside() override;
    void scriptKeypad(const KeypadOutcome& outcome) override;
    std::vector<std::string> traceLines() const override;

    PcscFixture::PcscDaemon daemon;
    PcscFixture::VpcdCard slot;
    ScriptedCallbacks host;
    SecurityApi::HeapObjectPtr<RecordingLogger> logger;
    SecurityApi::HeapObjectPtr<SecurityApi::PcscCardReaderManager> manager;

private:
    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader_;
};

} // namespace ZsTest
