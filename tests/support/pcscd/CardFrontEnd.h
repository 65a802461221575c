#pragma once

#include "pcscd/PcscDaemon.h"
#include "pcscd/VpcdCard.h"
#include "pcscdriver/ReaderServer.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ZsTest {

// The card side of a reader search: a private pcscd with its two vpcd
// readers and, beside them, readers of our own driver (profiles of
// PcscDriver::readerProfiles()). Cards go into and out of any of them and
// every change returns once pcscd has seen it, so a test never sleeps.
// Each slot is addressed by pcscd's name of its reader.
class CardFrontEnd {
public:
    explicit CardFrontEnd(const std::vector<std::string>& driverProfiles = {});
    ~CardFrontEnd();
    CardFrontEnd(const CardFrontEnd&) = delete;
    CardFrontEnd& operator=(const CardFrontEnd&) = delete;

    // pcscd's name of vpcd reader 0 or 1.
    std::string vpcdReaderName(int slot) const;
    // pcscd's name of a driver reader ("<friendly name> 00 00").
    std::string driverReaderName(const std::string& profile) const;

    // The card goes into (comes out of) the vpcd reader `slot`.
    void insert(int slot, std::shared_ptr<CardSim::SimulatedCard> card);
    std::shared_ptr<CardSim::SimulatedCard> remove(int slot);
    // Takes the card out and puts another one in; returns the old one.
    std::shared_ptr<CardSim::SimulatedCard> swap(int slot,
                                                 std::shared_ptr<CardSim::SimulatedCard> card);
    // The same for a driver reader.
    void insertInto(const std::string& profile, std::shared_ptr<CardSim::SimulatedCard> card);
    std::shared_ptr<CardSim::SimulatedCard> removeFrom(const std::string& profile);
    PcscDriver::EmulatedReader& driverReader(const std::string& profile);

    // APDUs a vpcd reader's card answered so far.
    uint64_t apduCount(int slot) const { return vpcd_[static_cast<size_t>(slot)]->apduCount(); }

    // The next APDU to the card of vpcd reader `slot` is held before the
    // card sees it: its sender waits in the reader call until the release
    // (or the card's removal). waitForHeldApdu is the event that it waits.
    void holdNextApdu(int slot);
    bool waitForHeldApdu(int slot);
    bool isHoldingApdu(int slot);
    void releaseHeldApdu(int slot);

    PcscFixture::PcscDaemon daemon;

private:
    std::unique_ptr<PcscDriver::ReaderServer> server_;
    std::array<std::unique_ptr<PcscFixture::VpcdCard>, 2> vpcd_;
};

} // namespace ZsTest
