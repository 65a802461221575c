/*
 * Stores log lines in memory under a level prefix and lets tests search, count or wait for them.
 * The four level methods all pass through append, which adds the line under the mutex and then
 * wakes waiting threads.
 */
#include "support/RecordingLogger.h"

#include <algorithm>
#include <utility>

namespace ZsTest {

void RecordingLogger::error(std::string text)
{
    append("ERR " + text);
}
void RecordingLogger::warning(std::string text)
{
    append("WRN " + text);
}
void RecordingLogger::info(std::string text)
{
    append("INF " + text);
}
void RecordingLogger::debug(std::string text)
{
    append("DBG " + text);
}

void RecordingLogger::append(std::string line)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.push_back(std::move(line));
    }
    // Notifying after the lock is released spares a woken waiter from blocking on it at once.
    appended_.notify_all();
}

std::vector<std::string> RecordingLogger::snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines;
}

bool RecordingLogger::anyLineContains(std::string_view part) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

// The caller must hold mutex_; locking it again here would be undefined, as std::mutex is not
// recursive.
size_t RecordingLogger::countLocked(std::string_view part) const
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        }));
}

size_t RecordingLogger::countLinesContaining(std::string_view part) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return countLocked(part);
}

bool RecordingLogger::waitForLines(std::string_view part, size_t count,
                                   std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before the first wait, so lines logged earlier count too.
    return appended_.wait_for(lock, limit, [&] { return countLocked(part) >= count; });
}

} // namespace ZsTest
