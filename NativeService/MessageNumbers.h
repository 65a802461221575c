#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace ZeroradaRudazazUdozar {

// A set of the numbers of chunked messages, kept as runs of consecutive
// numbers: the extension numbers its messages one after the other, so the
// numbers of a whole session take a single run, however many messages it
// sends.
class MessageNumbers {
public:
    bool contains(int32_t number) const;
    void insert(int32_t number);
    // How many runs of consecutive numbers the set holds.
    size_t runCount() const noexcept { return runs_.size(); }

private:
    // The first number of each run, and its last.
    std::map<int32_t, int32_t> runs_;
};

} // namespace ZeroradaRudazazUdozar
