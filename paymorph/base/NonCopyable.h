#pragma once

namespace Paymorph {

// Base of the library's shared objects: they are held by reference, never
// copied.
class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

} // namespace Paymorph
