/*
 * Keeps the numbers as sorted runs with a gap between neighbours; insert restores that by
 * extending, joining or adding a run.
 */
#include "MessageNumbers.h"

#include <iterator>

namespace ZeroradaRudazazUdozar {

bool MessageNumbers::contains(int32_t number) const
{
    // Only the last run starting at or before the number can hold it: with 1-3 and 7-9, 5 is
    // checked against 3.
    const auto after = runs_.upper_bound(number);
    return after != runs_.begin() && std::prev(after)->second >= number;
}

void MessageNumbers::insert(int32_t number)
{
    if (contains(number)) {
        return;
    }
    // Neighbours counted in 64 bits: the number may be either end of the
    // 32-bit range.
    const int64_t wide = number;
    const auto next = runs_.upper_bound(number);
    const bool joinsNext = next != runs_.end() && next->first == wide + 1;
    if (next != runs_.begin()) {
        const auto previous = std::prev(next);
        if (previous->second == wide - 1) {
            // Inserting 4 between 1-3 and 5-9 leaves 1-9; the end is read before the erase.
            previous->second = joinsNext ? next->second : number;
            if (joinsNext) {
                runs_.erase(next);
            }
            return;
        }
    }
    if (joinsNext) {
        // A map's key is fixed, so 5-9 is replaced by 4-9.
        const int32_t last = next->second;
        runs_.erase(next);
        runs_.emplace(number, last);
        return;
    }
    runs_.emplace(number, number);
}

} // namespace ZeroradaRudazazUdozar
