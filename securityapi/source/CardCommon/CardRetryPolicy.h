#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace SecurityApi {

// How a chip-card medium repeats what waits on the user: a card to be
// inserted, the right card to come back, a card that answers again, a new PIN
// typed twice alike. Hosts may answer the insert-card request at once, so
// each such loop pauses between its tries and gives up after a bound with
// the exception its last try ended with.
class CardRetryPolicy {
public:
    using Pause = std::function<void(std::chrono::milliseconds)>;

    static constexpr int32_t kDefaultAttempts = 30;
    static constexpr std::chrono::milliseconds kDefaultInterval{1000};

    // Sleeps on the calling thread between tries.
    CardRetryPolicy();
    // Tests hand in a pause that records instead of sleeping.
    CardRetryPolicy(int32_t attempts, std::chrono::milliseconds interval, Pause pause);

    // Tries of one loop, the first included; at least 1.
    int32_t attempts() const noexcept { return attempts_; }
    // True when a loop that has made `tried` tries may make another.
    bool allowsAnother(int32_t tried) const noexcept { return tried < attempts_; }
    void pause() const;

private:
    int32_t attempts_;
    std::chrono::milliseconds interval_;
    Pause pause_;
};

} // namespace SecurityApi
