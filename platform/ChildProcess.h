#pragma once

#include <string>
#include <string_view>
#include <vector>

// Starting the desktop's helper programs (file and list choosers, the
// clipboard tool, the print spooler). A program is started directly with an
// argument vector, never through a shell, so no text handed over can change
// what is run.
namespace Platform {

// The full path of an executable program of that name in the folders of
// PATH; empty when there is none.
std::string findExecutable(std::string_view name);

// True when a graphical desktop session can be reached (an X or Wayland
// display is named in the environment).
bool hasDesktopDisplay();

struct ChildProcessResult {
    bool started = false; // false when the program could not be started
    int exitCode = -1;    // -1 when it was ended by a signal
    std::string output;   // its standard output, when captured
};

// Runs the program (arguments[0] is the full path) to its end. The input is
// written to its standard input, which is then closed; standard output is
// captured or, like standard error, sent to /dev/null.
ChildProcessResult runChildProcess(const std::vector<std::string>& arguments,
                                   const std::string& input, bool captureOutput);

} // namespace Platform
