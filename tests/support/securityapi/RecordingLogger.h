#pragma once

#include "Common/Media/Logger.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ZsTest {

// Keeps every trace line with its level. Worker threads of a reader write
// beside the test's thread; lines are read once they are quiet.
class RecordingLogger : public SecurityApi::Logger {
public:
    std::vector<std::string> lines; // "DBG text", "ERR text", ...
    // A copy taken under the lock, while writers may still run.
    std::vector<std::string> snapshot() const;

    void error(std::string text) override;
    void warning(std::string text) override;
    void info(std::string text) override;
    void debug(std::string text) override;

    bool anyLineContains(std::string_view part) const;
    size_t countLinesContaining(std::string_view part) const;
    // Waits until `count` lines contain `part`, at most `limit` (a watchdog
    // against a hang, far above any honest wait); true when they do.
    bool waitForLines(std::string_view part, size_t count = 1,
                      std::chrono::milliseconds limit = kWatchdog) const;

    static constexpr std::chrono::milliseconds kWatchdog{std::chrono::seconds(120)};

private:
    void append(std::string line);
    size_t countLocked(std::string_view part) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable appended_;
};

} // namespace ZsTest
