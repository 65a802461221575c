#pragma once

#include <optional>
#include <string>

namespace ZsTest {

// Sets (or, with nullopt, removes) an environment variable for the lifetime
// of the object and restores the old state afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void set(const std::optional<std::string>& value);

    const char* name_;
    std::optional<std::string> old_;
};

} // namespace ZsTest
