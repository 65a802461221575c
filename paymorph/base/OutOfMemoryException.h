#pragma once

namespace Paymorph {

// Raised by value whenever the library cannot get memory. It stands outside
// the library's exception tree on purpose: nothing can be allocated for a
// message at that point.
class OutOfMemoryException {};

} // namespace Paymorph
