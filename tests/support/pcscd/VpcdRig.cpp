/*
 * Runs the card reader tests against the first vpcd reader of a private pcscd. The slot takes its
 * port from the daemon, so the daemon member must stay declared before it. Inserting and removing
 * act on the slot and then wait until pcscd reports the change.
 */
#include "support/VpcdRig.h"

#include <gtest/gtest.h>

using PcscFixture::PcscDaemon;

namespace ZsTest {

VpcdRig::VpcdRig(bool shared)
    : slot(daemon.vpcdPort()), logger(SecurityApi::makeHeapObject<RecordingLogger>())
{
    daemon.start();
    manager = SecurityApi::PcscCardReaderManager::create(host.container(), 1);
    manager->setLogger(logger);
    manager->sharedMode = shared;
    reader_ = manager->getCardReader(PcscDaemon::readerName(0));
}

VpcdRig::~VpcdRig()
{
    // The media of a scenario hand the reader their hosts, which are gone.
    reader_->setCallBackContainer(host.container());
    reader_->ctExit();
    reader_ = nullptr;
    manager = nullptr;
    slot.remove();
}

SecurityApi::HeapObjectPtr<SecurityApi::AbstractCardReader> VpcdRig::reader()
{
    return reader_;
}

void VpcdRig::insert(std::shared_ptr<CardSim::SimulatedCard> card)
{
    slot.insert(std::move(card));
    EXPECT_TRUE(PcscDaemon::waitForCardState(PcscDaemon::readerName(0), true));
}

std::shared_ptr<CardSim::SimulatedCard> VpcdRig::remove()
{
    auto card = slot.remove();
    EXPECT_TRUE(PcscDaemon::waitForCardState(PcscDaemon::readerName(0), false));
    return card;
}

void VpcdRig::resetFromOutside()
{
    // remove() returns after waiting for the empty state, so pcscd gets to see the gap before the
    // same card returns.
    insert(remove());
}

void VpcdRig::scriptKeypad(const KeypadOutcome& /*outcome*/)
{
    // GTEST_SKIP marks the test as skipped but returns from this method only; the calling test
    // body runs on unless it checks for the skip.
    GTEST_SKIP() << "vpcd readers have no keypad";
}

std::vector<std::string> VpcdRig::traceLines() const
{
    std::vector<std::string> lines = logger->snapshot();
    lines.insert(lines.end(), host.traceLines().begin(), host.traceLines().end());
    return lines;
}

} // namespace ZsTest
