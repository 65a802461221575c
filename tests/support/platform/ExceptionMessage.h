#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ZsTest {

// The message of the exception of type E that `call` raises (getMessage(),
// or what() for exceptions without one); fails the test and gives "" when it
// raises none. `check`, when given, sees the exception first, for what else
// a test asserts about it (its name, its source file).
template <class E>
std::string messageOf(const std::function<void()>& call,
                      const std::function<void(const E&)>& check = {})
{
    try {
        call();
    } catch (const E& e) {
        if (check) {
            check(e);
        }
        if constexpr (requires { e.getMessage(); }) {
            return e.getMessage();
        } else {
            return e.what();
        }
    }
    if constexpr (requires { E::Name; }) {
        ADD_FAILURE() << "no " << E::Name;
    } else {
        ADD_FAILURE() << "no exception";
    }
    return {};
}

// The same for an exception that must be of class E itself, not of a class
// derived from it: it carries E's own name.
template <class E> std::string exactMessageOf(const std::function<void()>& call)
{
    return messageOf<E>(call, [](const E& e) { EXPECT_EQ(e.getName(), E::Name); });
}

} // namespace ZsTest
