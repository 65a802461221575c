#pragma once

#include "Common/Values/KeyIdentifier.h"

#include <cstdint>

namespace SecurityApi {

class BdbCard;

// The signature counter of a BDB card, one 4-byte big-endian record of
// EF_SEQ per bank slot and one after them for the signing-key buffer.
namespace BdbCardSignatureCountProzessor {

// ParameterException 287 for a key other than a card holder key.
uint32_t getCounter(BdbCard* card, const KeyIdentifier& key);
// The card counts itself: NotSupportedException 489.
[[noreturn]] void setCounter(BdbCard* card, const KeyIdentifier& key, uint32_t counter);

} // namespace BdbCardSignatureCountProzessor

} // namespace SecurityApi
