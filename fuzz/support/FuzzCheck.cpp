/*
 * Prints the broken invariant to standard error, then aborts the process.
 */
#include "support/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace ZsFuzz {

void fail(std::string_view invariant)
{
    // The precision bounds the print, since a view need not end in a zero byte.
    std::fprintf(stderr, "fuzz invariant broken: %.*s\n", static_cast<int>(invariant.size()),
                 invariant.data());
    std::abort();
}

} // namespace ZsFuzz
