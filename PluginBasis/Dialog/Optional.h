#pragma once

#include <optional>

namespace ZeroradaRudazazUdozar {

// A value or nothing: every element of a page that may be missing and every
// optional result.
template <class T> using Optional = std::optional<T>;

} // namespace ZeroradaRudazazUdozar
