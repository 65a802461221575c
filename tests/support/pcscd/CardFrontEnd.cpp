/*
 * Runs a pcscd with two virtual readers and optional driver readers and moves simulated cards in
 * and out of them. A card change goes to the simulated reader first and then waits until pcscd
 * reports the new state, throwing if it does not. Reader names are looked up in the running
 * daemon's list, so they can be asked for only after construction.
 */
#include "support/CardFrontEnd.h"

#include "pcscdriver/ReaderProfile.h"

#include <stdexcept>

using PcscFixture::PcscDaemon;

namespace ZsTest {

namespace {

// pcscd numbers readers of one friendly name by their order, so the names
// are looked up among the listed ones rather than assumed.
std::string listedName(const std::string& friendlyName, size_t index)
{
    // `seen` advances only on names that match, because && stops before the increment otherwise.
    // For index 1 the first match compares 0 and the second 1, which is returned. The space after
    // the friendly name keeps a longer name with the same beginning from counting.
    size_t seen = 0;
    for (const std::string& name : PcscDaemon::readerNames()) {
        if (name.rfind(friendlyName + " ", 0) == 0 && seen++ == index) {
            return name;
        }
    }
    throw std::runtime_error("pcscd lists no reader " + friendlyName + " #" +
                             std::to_string(index));
}

void expectState(const std::string& reader, bool present)
{
    if (!PcscDaemon::waitForCardState(reader, present)) {
        throw std::runtime_error("pcscd did not see the card change in " + reader);
    }
}

} // namespace

// The driver readers are added and the two vpcd cards set up before the daemon starts; keep that
// order. An unknown profile throws, and as construction is then unfinished, the destructor body
// does not run.
CardFrontEnd::CardFrontEnd(const std::vector<std::string>& driverProfiles) : daemon(35963, true)
{
    if (!driverProfiles.empty()) {
        server_ = std::make_unique<PcscDriver::ReaderServer>(driverProfiles);
        for (const std::string& profile : driverProfiles) {
            const PcscDriver::ReaderProfile* found = PcscDriver::findProfile(profile);
            if (found == nullptr) {
                throw std::invalid_argument("no reader profile " + profile);
            }
            daemon.addReader({found->friendlyName, server_->deviceName(profile),
                              PcscDriver::ReaderServer::libraryPath()});
        }
    }
    vpcd_[0] = std::make_unique<PcscFixture::VpcdCard>(daemon.vpcdPort());
    vpcd_[1] =
        std::make_unique<PcscFixture::VpcdCard>(static_cast<uint16_t>(daemon.vpcdPort() + 1));
    daemon.start();
}

CardFrontEnd::~CardFrontEnd()
{
    // Cards come out while the daemon still runs. Afterwards the members go in reverse order of
    // declaration, so `daemon` is destroyed last.
    for (auto& slot : vpcd_) {
        slot->remove();
    }
    daemon.stop();
}

std::string CardFrontEnd::vpcdReaderName(int slot) const
{
    return listedName("Virtual PCD", static_cast<size_t>(slot));
}

std::string CardFrontEnd::driverReaderName(const std::string& profile) const
{
    const PcscDriver::ReaderProfile* found = PcscDriver::findProfile(profile);
    if (found == nullptr) {
        throw std::invalid_argument("no reader profile " + profile);
    }
    return listedName(found->friendlyName, 0);
}

void CardFrontEnd::insert(int slot, std::shared_ptr<CardSim::SimulatedCard> card)
{
    // at() throws std::out_of_range for a slot other than 0 and 1; a negative slot turns into a
    // huge index and throws too.
    vpcd_.at(static_cast<size_t>(slot))->insert(std::move(card));
    expectState(vpcdReaderName(slot), true);
}

std::shared_ptr<CardSim::SimulatedCard> CardFrontEnd::remove(int slot)
{
    auto card = vpcd_.at(static_cast<size_t>(slot))->remove();
    expectState(vpcdReaderName(slot), false);
    return card;
}

std::shared_ptr<CardSim::SimulatedCard>
CardFrontEnd::swap(int slot, std::shared_ptr<CardSim::SimulatedCard> card)
{
    // remove() returns once pcscd has seen the empty reader, so the exchange appears as a removal
    // and an insertion, not as one unchanged card.
    auto old = remove(slot);
    insert(slot, std::move(card));
    return old;
}

void CardFrontEnd::holdNextApdu(int slot)
{
    vpcd_.at(static_cast<size_t>(slot))->holdNextApdu();
}

bool CardFrontEnd::waitForHeldApdu(int slot)
{
    // Generous: only a broken search takes this long to reach its card.
    return vpcd_.at(static_cast<size_t>(slot))->waitForHeldApdu(std::chrono::seconds(60));
}

bool CardFrontEnd::isHoldingApdu(int slot)
{
    return vpcd_.at(static_cast<size_t>(slot))->isHoldingApdu();
}

void CardFrontEnd::releaseHeldApdu(int slot)
{
    vpcd_.at(static_cast<size_t>(slot))->releaseHeldApdu();
}

PcscDriver::EmulatedReader& CardFrontEnd::driverReader(const std::string& profile)
{
    // The server exists only if the constructor was given profiles; without this check a front end
    // with vpcd readers alone would dereference null.
    if (server_ == nullptr) {
        throw std::logic_error("the front end has no driver readers");
    }
    return server_->reader(profile);
}

void CardFrontEnd::insertInto(const std::string& profile,
                              std::shared_ptr<CardSim::SimulatedCard> card)
{
    driverReader(profile).insert(std::move(card));
    expectState(driverReaderName(profile), true);
}

std::shared_ptr<CardSim::SimulatedCard> CardFrontEnd::removeFrom(const std::string& profile)
{
    auto card = driverReader(profile).remove();
    expectState(driverReaderName(profile), false);
    return card;
}

} // namespace ZsTest
