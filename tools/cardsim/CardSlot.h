#pragma once

#include "cardsim/SimulatedCard.h"

#include <cstdint>
#include <memory>

namespace CardSim {

// The slot of a reader: empty, or holding one card, which can be removed
// and replaced by another (cards keep their state while out of the slot).
// Every insertion and removal, and every reset from outside, counts as a
// change, so that a front end can tell that its session with the card was
// broken.
class CardSlot {
public:
    // Inserting powers the card up (reset).
    void insert(std::shared_ptr<SimulatedCard> card);
    std::shared_ptr<SimulatedCard> remove();
    // Another application resets the card in place.
    void resetFromOutside();
    bool isCardPresent() const noexcept { return card_ != nullptr; }
    const std::shared_ptr<SimulatedCard>& card() const noexcept { return card_; }
    uint32_t changes() const noexcept { return changes_; }

private:
    std::shared_ptr<SimulatedCard> card_;
    uint32_t changes_ = 0;
};

} // namespace CardSim
