#pragma once

#include <cstdint>

namespace Paymorph {

// Runs the rule of `id` in `rules` (AccountRules, PaymentTypeRules, ...)
// with `args` when the rules cover `id`, and tells whether they did; a
// reader chains its rules with ||, so the first that covers an id takes it.
template <class Rules, class Walk, class... Args>
bool dispatchCovered(Rules&& rules, Walk& walk, int32_t id, const Args&... args)
{
    if (!rules.covers(id)) {
        return false;
    }
    rules.dispatch(walk, id, args...);
    return true;
}

} // namespace Paymorph
