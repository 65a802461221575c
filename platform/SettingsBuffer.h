#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <string.h>

// Storage for what the settings files hold. The machine-wide file carries
// the deployment's secrets (key constants, password parts, a private key),
// so every buffer that holds a file's bytes or the values parsed from them
// is zeroed before its memory goes back, also the old buffer when one grows:
// no copy of a secret setting stays behind in freed memory.
namespace Platform {

// An allocator that zeroes each block before `Upstream` takes it back.
template <class T, class Upstream = std::allocator<T>> class WipingAllocator {
    using UpstreamTraits = std::allocator_traits<Upstream>;

public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = typename UpstreamTraits::is_always_equal;

    template <class U> struct rebind {
        using other = WipingAllocator<U, typename UpstreamTraits::template rebind_alloc<U>>;
    };

    WipingAllocator() = default;
    explicit WipingAllocator(const Upstream& upstream) noexcept : upstream_(upstream) {}
    template <class U, class OtherUpstream>
    WipingAllocator(const WipingAllocator<U, OtherUpstream>& other) noexcept
        : upstream_(other.upstream())
    {
    }

    T* allocate(std::size_t count) { return UpstreamTraits::allocate(upstream_, count); }
    void deallocate(T* block, std::size_t count) noexcept
    {
        // explicit_bzero is not left out as a store to memory about to die.
        explicit_bzero(block, count * sizeof(T));
        UpstreamTraits::deallocate(upstream_, block, count);
    }

    const Upstream& upstream() const noexcept { return upstream_; }

    friend bool operator==(const WipingAllocator& a, const WipingAllocator& b) noexcept
    {
        return a.upstream_ == b.upstream_;
    }

private:
    Upstream upstream_;
};

// A settings file's bytes and the bytes of its values.
using SettingsBytes = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;
// A value's text as UTF-16, on its way between the file and the bytes.
using SettingsWideText =
    std::basic_string<char16_t, std::char_traits<char16_t>, WipingAllocator<char16_t>>;
// The lists of keys and values: a short value lies inside its element (no
// block of its own), and goes with the list's block.
template <class T> using SettingsList = std::vector<T, WipingAllocator<T>>;

} // namespace Platform
