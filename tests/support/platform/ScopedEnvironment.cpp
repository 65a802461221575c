/*
 * Overrides one environment variable and puts back its earlier value or absence on destruction.
 */
#include "support/ScopedEnvironment.h"

#include <cstdlib>

namespace ZsTest {

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<std::string>& value)
    : name_(name)
{
    // Copied at once, because the setenv that follows may invalidate the returned pointer.
    if (const char* old = std::getenv(name)) {
        old_ = old;
    }
    set(value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    set(old_);
}

void ScopedEnvironment::set(const std::optional<std::string>& value)
{
    if (value) {
        ::setenv(name_, value->c_str(), 1);
    } else {
        ::unsetenv(name_);
    }
}

} // namespace ZsTest
