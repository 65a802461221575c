#include "bdbapplet/BdbKeyLayout.h"

#include <array>

namespace CardSim {

namespace {

// One table row: keys first .. first + slots + widen (widen -1 leaves the
// last slot's number out), at base + stride * (key - first).
struct Row {
    uint8_t first;
    int widen;
    size_t stride;
    size_t base;
};

constexpr std::array<Row, 4> kVariant23{{
    {0x86, -1, 32, 1}, // user cipher keys, 0x86 <= k < 0x86 + n
    {0x81, 0, 32, 9},  // user signing keys, 0x81 <= k <= 0x81 + n
    {0x96, 0, 32, 17}, // bank cipher keys, 0x96 <= k <= 0x96 + n
    {0x91, 0, 32, 25}, // bank signing keys, 0x91 <= k <= 0x91 + n
}};

constexpr std::array<Row, 4> kVariant1{{
    {0x86, 0, 0, 1},   // the one user cipher key, 0x86 <= k <= 0x86 + n
    {0x81, 0, 24, 9},  // user signing keys
    {0x96, 0, 24, 17}, // bank cipher keys
    {0x91, 0, 24, 25}, // bank signing keys
}};

constexpr uint8_t kCipherKeyBuffer = 0x8E;
constexpr uint8_t kSigningKeyBuffer = 0x8F;

} // namespace

std::optional<size_t> bdbKeyLogEntry(int variant, int slots, uint8_t key)
{
    const auto& rows = variant == 1 ? kVariant1 : kVariant23;
    for (const Row& row : rows) {
        const int last = row.first + slots + row.widen;
        if (key >= row.first && key <= last) {
            return row.base + row.stride * static_cast<size_t>(key - row.first);
        }
    }
    if (variant != 1 && key == kCipherKeyBuffer) {
        return 32 * static_cast<size_t>(slots) + 1;
    }
    if (variant != 1 && key == kSigningKeyBuffer) {
        return 32 * static_cast<size_t>(slots) + 9;
    }
    return std::nullopt;
}

} // namespace CardSim
