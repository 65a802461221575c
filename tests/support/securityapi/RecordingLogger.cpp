#include "support/RecordingLogger.h"

#include <algorithm>

namespace ZsTest {

void RecordingLogger::error(std::string text)
{
    lines.push_back("ERR " + text);
}
void RecordingLogger::warning(std::string text)
{
    lines.push_back("WRN " + text);
}
void RecordingLogger::info(std::string text)
{
    lines.push_back("INF " + text);
}
void RecordingLogger::debug(std::string text)
{
    lines.push_back("DBG " + text);
}

bool RecordingLogger::anyLineContains(std::string_view part) const
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

} // namespace ZsTest
