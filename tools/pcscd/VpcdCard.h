#pragma once

#include "cardsim/CardSlot.h"
#include "cardsim/SimulatedCard.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace PcscFixture {

// The vpcd front end of the card model: while a card is in the slot it is
// connected to the vpcd reader's port and answers power, reset, ATR and
// APDU requests from the simulated card; taking the card out closes the
// connection, which pcscd sees as a removal.
class VpcdCard {
public:
    explicit VpcdCard(uint16_t port);
    ~VpcdCard();
    VpcdCard(const VpcdCard&) = delete;
    VpcdCard& operator=(const VpcdCard&) = delete;

    // Both return once the connection is made or closed; waiting for pcscd
    // to notice is the caller's (PcscDaemon::waitForCardState).
    void insert(std::shared_ptr<CardSim::SimulatedCard> card);
    std::shared_ptr<CardSim::SimulatedCard> remove();
    bool isCardPresent();
    // Commands the card answered so far (APDUs only).
    uint64_t apduCount() const noexcept { return apdus_.load(); }

    // Holds the next APDU before the card sees it, so that the program that
    // sent it waits inside its card command until releaseHeldApdu(). Taking
    // the card out releases it as well.
    void holdNextApdu();
    // True once an APDU is held; false when none arrives within `limit`.
    bool waitForHeldApdu(std::chrono::milliseconds limit);
    bool isHoldingApdu();
    void releaseHeldApdu();

private:
    void serve(int socket);
    // Waits here while the APDU just read is held.
    void passHold();

    uint16_t port_;
    std::mutex mutex_; // guards slot_
    CardSim::CardSlot slot_;
    int socket_ = -1;
    std::thread server_;
    std::atomic<uint64_t> apdus_{0};
    enum class Hold { None, Armed, Holding };
    std::mutex holdMutex_; // guards hold_
    std::condition_variable holdChanged_;
    Hold hold_ = Hold::None;
};

} // namespace PcscFixture
