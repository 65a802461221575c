#pragma once

#include "cardsim/SimulatedCard.h"

#include <memory>

namespace CardSim {

// The slot of a reader: empty, or holding one card, which can be removed
// and replaced by another (cards keep their state while out of the slot).
class CardSlot {
public:
    // Inserting powers the card up (reset).
    void insert(std::shared_ptr<SimulatedCard> card);
    std::shared_ptr<SimulatedCard> remove();
    bool isCardPresent() const noexcept { return card_ != nullptr; }
    const std::shared_ptr<SimulatedCard>& card() const noexcept { return card_; }

private:
    std::shared_ptr<SimulatedCard> card_;
};

} // namespace CardSim
