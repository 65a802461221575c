#pragma once

#include "Common/Logger.h"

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

private:
    void append(std::string line);

    mutable std::mutex mutex_;
};

} // namespace ZsTest
