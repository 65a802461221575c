#pragma once

#include "Common/Logger.h"

#include <string>
#include <string_view>
#include <vector>

namespace ZsTest {

// Keeps every trace line with its level.
class RecordingLogger : public SecurityApi::Logger {
public:
    std::vector<std::string> lines; // "DBG text", "ERR text", ...

    void error(std::string text) override;
    void warning(std::string text) override;
    void info(std::string text) override;
    void debug(std::string text) override;

    bool anyLineContains(std::string_view part) const;
};

} // namespace ZsTest
