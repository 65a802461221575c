#pragma once

#include <cstdint>

namespace SecurityApi {

class CardMedia;

// The signature counter of a DES card: record 1 of its counter file (short
// identifier 1C), two bytes, big-endian. A refused read or write raises
// CardCommandException 488.
namespace DesCardSignatureCountProzessor {

uint16_t getCounter(CardMedia& card);
void setCounter(CardMedia& card, uint16_t counter);

} // namespace DesCardSignatureCountProzessor

} // namespace SecurityApi
