#pragma once

#include <new>
#include <utility>

namespace Platform {

// The one object of a kind that the whole process shares and never
// destroys: it stays usable from the exit handlers of the process, whatever
// order they run in (a plug-in's instances torn down at exit still take
// their windows, drawing contexts and timers out of the tables). What it
// holds stays reachable from static storage, so a leak checker sees no leak.
template <class T> class ProcessLifetime {
public:
    template <class... Arguments> explicit ProcessLifetime(Arguments&&... arguments)
    {
        ::new (static_cast<void*>(storage_)) T(std::forward<Arguments>(arguments)...);
    }
    ProcessLifetime(const ProcessLifetime&) = delete;
    ProcessLifetime& operator=(const ProcessLifetime&) = delete;
    // Leaves the object as it is.
    ~ProcessLifetime() = default;

    T& get() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

} // namespace Platform
