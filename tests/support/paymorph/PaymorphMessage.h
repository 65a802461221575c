#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ZsTest {

// The message of the library exception of type E that `call` raises; fails
// the test and gives "" when it raises none.
template <class E> std::string paymorphMessageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const E& e) {
        return std::string(e.getMessage().view());
    }
    ADD_FAILURE() << "no exception";
    return {};
}

} // namespace ZsTest
