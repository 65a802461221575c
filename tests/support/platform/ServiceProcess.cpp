/*
 * Runs a child process and holds the constructor until a readiness predicate accepts its output.
 * Each round asks the predicate, then checks for an early end and the deadline, and otherwise
 * waits briefly for activity. Stopping goes through stop(), from the destructor as well as from a
 * failed start.
 */
#include "support/ServiceProcess.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace ZsTest {

namespace {

using Clock = Platform::ChildProcess::Clock;

// How long a wait for the service's output or end lasts at most before the
// readiness is asked again, for conditions that bring no event of their
// own.
constexpr std::chrono::milliseconds kRecheck{10};

} // namespace

ServiceProcess::ServiceProcess(const std::vector<std::string>& argv, const Readiness& ready,
                               const Options& options)
    : process_(argv, Platform::ChildProcess::Options{options.stderrPath, ""}), options_(options)
{
    const Clock::time_point deadline = Clock::now() + options_.startTimeout;
    for (;;) {
        // Asked before the end is checked, so a service whose output already satisfies it counts
        // as ready even if it has ended.
        if (ready(process_.pending())) {
            return;
        }
        std::string failure;
        if (process_.hasEnded()) {
            failure = "ended before it was ready (" + process_.kill().describe() + ")";
        } else if (Clock::now() >= deadline) {
            failure = "not ready after " + std::to_string(options_.startTimeout.count()) + " ms";
        } else {
            // With 4 ms left the wait is 4 ms rather than 10, so it does not run past the
            // deadline.
            process_.awaitActivity(std::min(deadline, Clock::now() + kRecheck));
            continue;
        }
        // The destructor does not run when the constructor throws.
        stop();
        throw Platform::ProcessError(argv.front() + " " + failure);
    }
}

ServiceProcess::~ServiceProcess()
{
    stop();
}

std::string_view ServiceProcess::output()
{
    process_.awaitActivity(Clock::now());
    return process_.pending();
}

Platform::ExitStatus ServiceProcess::stop()
{
    return process_.terminate(Clock::now() + options_.stopTimeout);
}

ServiceProcess::Readiness ServiceProcess::lineOnOutput(std::string line)
{
    // For "ready", the output "ready\n" matches, but "ready now\n" does not.
    return [line = std::move(line)](std::string_view output) {
        for (size_t start = 0; start < output.size();) {
            const size_t end = output.find('\n', start);
            if (end == std::string_view::npos) {
                return false; // a line is whole once its line feed is there
            }
            if (output.substr(start, end - start) == line) {
                return true;
            }
            start = end + 1;
        }
        return false;
    };
}

ServiceProcess::Readiness ServiceProcess::pathExists(std::filesystem::path path)
{
    return [path = std::move(path)](std::string_view) {
        std::error_code error;
        // The link itself is examined, so a dangling symbolic link counts as existing. Errors read
        // as not there instead of throwing.
        return std::filesystem::exists(std::filesystem::symlink_status(path, error));
    };
}

} // namespace ZsTest
