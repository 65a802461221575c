#pragma once

#include "Common/Exceptions/BaseException.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

// What a fuzz target does when an invariant breaks: it names the invariant
// on standard error and aborts, which libFuzzer records as a crash together
// with the input.
namespace ZsFuzz {

[[noreturn]] void fail(std::string_view invariant);

inline void check(bool holds, std::string_view invariant)
{
    if (!holds) {
        fail(invariant);
    }
}

// Runs the call. The library's own exceptions (BaseException and what
// derives from it) are how a parser refuses input and come back as the
// result; anything else leaving the call is a fault and fails.
template <class Call>
std::optional<SecurityApi::BaseException> ownFailureOf(std::string_view what, Call&& call)
{
    try {
        call();
    } catch (const SecurityApi::BaseException& e) {
        return e;
    } catch (const std::exception& e) {
        fail(std::string(what) + " let a foreign exception escape: " + e.what());
    } catch (...) {
        fail(std::string(what) + " let a foreign exception escape");
    }
    return std::nullopt;
}

} // namespace ZsFuzz
