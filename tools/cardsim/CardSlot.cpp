#include "cardsim/CardSlot.h"

#include <utility>

namespace CardSim {

void CardSlot::insert(std::shared_ptr<SimulatedCard> card)
{
    card_ = std::move(card);
    if (card_) {
        card_->reset();
    }
}

std::shared_ptr<SimulatedCard> CardSlot::remove()
{
    return std::exchange(card_, nullptr);
}

} // namespace CardSim
