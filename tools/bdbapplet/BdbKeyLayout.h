#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace CardSim {

// Where a BDB card keeps the key-log entry of a key, as the card's layout
// tables give it: the tables are tried in their order and the first whose
// range holds the key wins. `slots` is the bank-slot count of the key-log
// header. Variant 2 and 3 cards keep 32 bytes per slot from offset 1 and the
// two buffer entries behind the slots; variant-1 cards one shared user
// cipher key entry at offset 1 and 24 bytes per slot from offset 9.
// Nothing for a key no table holds.
std::optional<size_t> bdbKeyLogEntry(int variant, int slots, uint8_t key);

} // namespace CardSim
