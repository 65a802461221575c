/*
 * Passes one shared card in and out; the change count rises even when the slot is empty, before or
 * after.
 */
#include "cardsim/CardSlot.h"

#include <utility>

namespace CardSim {

void CardSlot::insert(std::shared_ptr<SimulatedCard> card)
{
    card_ = std::move(card);
    ++changes_;
    if (card_) {
        card_->reset();
    }
}

std::shared_ptr<SimulatedCard> CardSlot::remove()
{
    ++changes_;
    return std::exchange(card_, nullptr);
}

void CardSlot::resetFromOutside()
{
    ++changes_;
    if (card_) {
        card_->reset();
    }
}

} // namespace CardSim
