#pragma once

#include "platform/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace ZsTest {

// A service a test needs (a daemon, a server, a browser) as a process of its
// own: started from an argument vector (no shell), waited for until it is
// ready, and stopped by its process id whatever way the test ends.
//
// Readiness is a predicate over the service's standard output so far. It is
// asked whenever the service writes or ends, and again every few
// milliseconds for conditions outside the process (a file, a socket), until
// it holds or the start deadline passes. Stopping sends SIGTERM, waits until
// the stop deadline, then sends SIGKILL, and always reaps the process.
//
// Output written after the service is ready stays in the pipe until output()
// is asked; a service that writes more than a pipe holds in the meantime
// should write to its standard error instead (Options::stderrPath).
class ServiceProcess {
public:
    using Readiness = std::function<bool(std::string_view output)>;

    struct Options {
        std::chrono::milliseconds startTimeout{10000};
        std::chrono::milliseconds stopTimeout{5000};
        // File that takes the service's standard error; empty: inherited.
        std::string stderrPath;
    };

    // Starts the program (argv[0], searched in PATH when it has no "/") and
    // returns once it is ready. Raises Platform::ProcessError when it
    // cannot be started, ends before it is ready, or is not ready by the
    // deadline; it has been stopped then.
    ServiceProcess(const std::vector<std::string>& argv, const Readiness& ready,
                   const Options& options);
    ServiceProcess(const std::vector<std::string>& argv, const Readiness& ready)
        : ServiceProcess(argv, ready, Options{})
    {
    }
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    pid_t pid() const { return process_.pid(); }
    // The standard output so far, including what has arrived since.
    std::string_view output();
    // Stops the service (see above) unless it has ended; how it ended.
    Platform::ExitStatus stop();

    // Ready once the output holds this whole line.
    static Readiness lineOnOutput(std::string line);
    // Ready once something exists at the path.
    static Readiness pathExists(std::filesystem::path path);

private:
    Platform::ChildProcess process_;
    Options options_;
};

} // namespace ZsTest
