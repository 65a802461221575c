/*
 * Brings up a private pcscd with emulated readers and hands tests the card reader object that the
 * manager makes for one of them. The constructor adds the readers before the daemon starts and
 * looks up the name afterwards, as it comes from pcscd's own list. Card changes go to the emulated
 * reader and then wait for pcscd to report the new state.
 */
#include "support/KeypadRig.h"

#include <gtest/gtest.h>

#include <stdexcept>

using PcscFixture::PcscDaemon;

namespace ZsTest {

namespace {

std::vector<std::string> withFirst(const std::string& first, std::vector<std::string> others)
{
    others.insert(others.begin(), first);
    return others;
}

} // namespace

// Matches by prefix; the blank after the friendly name keeps "Reader" from matching "Reader2 00
// 00". An unknown profile throws, while a known one that pcscd does not list gives "".
std::string KeypadRig::readerNameOf(const std::string& profile)
{
    const PcscDriver::ReaderProfile* found = PcscDriver::findProfile(profile);
    if (found == nullptr) {
        throw std::invalid_argument("no reader profile " + profile);
    }
    for (const std::string& name : PcscDaemon::readerNames()) {
        if (name.rfind(found->friendlyName + " ", 0) == 0) {
            return name;
        }
    }
    return {};
}

KeypadRig::KeypadRig(const std::string& profile, bool shared,
                     const std::vector<std::string>& others)
    : server(withFirst(profile, others)), daemon(35963, false),
      logger(SecurityApi::makeHeapObject<RecordingLogger>()), profile_(profile)
{
    for (const std::string& name : withFirst(profile, others)) {
        daemon.addReader({PcscDriver::findProfile(name)->friendlyName, server.deviceName(name),
                          PcscDriver::ReaderServer::libraryPath()});
    }
    daemon.start();
    readerName = readerNameOf(profile);
    manager = SecurityApi::PcscCardReaderManager::create(host.container(), 1);
    manager->setLogger(logger);
    manager->sharedMode = shared;
    reader_ = manager->getCardReader(readerName);
    pcsc_ = dynamic_cast<SecurityApi::PCSCCardReader*>(reader_.get());
    // The cast gives null both for a missing reader and for one of another class, so either ends
    // the setup here.
    if (pcsc_ == nullptr) {
        throw std::runtime_error("no PC/SC reader named " + readerName);
    }
}

KeypadRig::~KeypadRig()
{
    // The reader gets the rig's own callbacks back before ctExit, and it and the manager are let
    // go while pcscd still runs.
    reader_->setCallBackContainer(host.container());
    reader_->ctExit();
    reader_ = nullptr;
    manager = nullptr;
    daemon.stop();
}

SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> KeypadRig::reader()
{
    return reader_;
}

void KeypadRig::insert(std::shared_ptr<CardSim::SimulatedCard> card)
{
    emulated().insert(std::move(card));
    EXPECT_TRUE(PcscDaemon::waitForCardState(readerName, true));
}

std::shared_ptr<CardSim::SimulatedCard> KeypadRig::remove()
{
    auto card = emulated().remove();
    EXPECT_TRUE(PcscDaemon::waitForCardState(readerName, false));
    return card;
}

void KeypadRig::resetFromOutside()
{
    insert(remove());
}

void KeypadRig::scriptKeypad(const KeypadOutcome& outcome)
{
    emulated().scriptKeypad({outcome.pin, outcome.newPin, outcome.terminalStatus});
}

std::vector<std::string> KeypadRig::traceLines() const
{
    // The logger's lines come first, then the host's; the two are not merged by time.
    std::vector<std::string> lines = logger->snapshot();
    lines.insert(lines.end(), host.traceLines().begin(), host.traceLines().end());
    return lines;
}

} // namespace ZsTest
