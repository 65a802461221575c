#pragma once

#include "PcscReader/PCSCCardReader.h"
#include "PcscReader/PcscCardReaderManager.h"

#include "pcscd/PcscDaemon.h"
#include "pcscdriver/ReaderServer.h"
#include "support/CardReaderRig.h"
#include "support/RecordingLogger.h"
#include "support/ScriptedCallbacks.h"

#include <memory>
#include <string>
#include <vector>

namespace ZsTest {

// The PC/SC reader on a reader of our own driver inside a private pcscd:
// the reader of `profile` (one of PcscDriver::readerProfiles()) is the one
// under test, the `others` are configured beside it. Card changes return
// once pcscd has seen them.
class KeypadRig : public CardReaderRig {
public:
    explicit KeypadRig(const std::string& profile, bool shared = false,
                       const std::vector<std::string>& others = {});
    ~KeypadRig() override;

    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader() override;
    void insert(std::shared_ptr<CardSim::SimulatedCard> card) override;
    std::shared_ptr<CardSim::SimulatedCard> remove() override;
    void resetFromOutside() override;
    void scriptKeypad(const KeypadOutcome& outcome) override;
    std::vector<std::string> traceLines() const override;

    SecurityApi::PCSCCardReader& pcscReader() { return *pcsc_; }
    PcscDriver::EmulatedReader& emulated() { return server.reader(profile_); }
    // pcscd's name of a profile's reader ("<friendly name> 00 00").
    static std::string readerNameOf(const std::string& profile);

    PcscDriver::ReaderServer server;
    PcscFixture::PcscDaemon daemon;
    ScriptedCallbacks host;
    SecurityApi::HeapObjectPtr<RecordingLogger> logger;
    SecurityApi::HeapObjectPtr<SecurityApi::PcscCardReaderManager> manager;
    std::string readerName;

private:
    std::string profile_;
    SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> reader_;
    SecurityApi::PCSCCardReader* pcsc_ = nullptr;
};

} // namespace ZsTest
