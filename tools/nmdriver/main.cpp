// nmdriver: plays the browser's side of native messaging against a host
// program, for tests and by hand.
//
//   nmdriver [options] [--] PROGRAM [ARGUMENT...]
//
// Starts PROGRAM with pipes, sends the given messages in order, closes its
// input, prints every message it answers (chunks joined) as one line of
// compact JSON, and checks how it ended.
#include "nmdriver/NativeMessagingDriver.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace ZsTools;

namespace {

const char* const kUsage =
    "usage: nmdriver [options] [--] PROGRAM [ARGUMENT...]\n"
    "  --event JSON       send this message (may be repeated; order is kept)\n"
    "  --events FILE      send the messages of FILE, one JSON text per line;\n"
    "                     blank lines and lines starting with '#' are skipped; '-' reads stdin\n"
    "  --frame TEXT       send TEXT as it is in one frame, JSON or not\n"
    "  --chunk-size N     send messages longer than N bytes in chunks of N bytes\n"
    "  --timeout MS       time every wait may take (default 10000)\n"
    "  --expect-exit N    exit code the program must end with (default 0)\n"
    "  --stderr FILE      write the program's standard error to FILE\n"
    "  --frames           print every frame received instead of joined messages\n"
    "exit status: 0 all went as expected, 1 the program or its answers failed, 2 bad usage\n";

// One message to send. For a raw entry only `text` counts; otherwise parseArguments() parses
// `text` into `value`, and run() sends `value` serialized anew, so the blanks and member order of
// the input are not kept.
struct Outgoing {
    bool raw = false; // a frame as it is
    std::string text;
    Json::Value value; // of a message that is not raw
};

struct Settings {
    std::vector<Outgoing> outgoing;
    // 0 sends every message in one frame.
    size_t chunkSize = 0;
    long timeoutMs = 10000;
    int expectedExit = 0;
    std::string stderrPath;
    bool printFrames = false;
    std::vector<std::string> program;
};

// Kept apart from other failures so that main() can print the usage and return 2 instead of 1.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole text must be the number: "12x" stops at the x and is refused, as are an empty text, a
// leading blank or plus sign, a value out of range, and "-5" for an unsigned type.
template <class Number> Number numberArgument(const std::string& option, const std::string& text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(option + " needs a number, not '" + text + "'");
    }
    return value;
}

// Appends to the same list as --event and --frame, so the order on the command line holds across
// all three. The lines are only collected here; parseArguments() checks their JSON later.
void readEventsFile(const std::string& path, std::vector<Outgoing>& outgoing)
{
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) {
            throw UsageError("cannot read " + path);
        }
        in = &file;
    }
    std::string line;
    while (std::getline(*in, line)) {
        // getline() removes only the line feed, so the carriage return of a CRLF line is taken off
        // here; an otherwise empty line then counts as blank.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The first test also catches the empty line, so front() is called only on a line with
        // characters. A '#' counts in the first column only; after blanks the line goes on to the
        // JSON check.
        if (line.find_first_not_of(" \t") == std::string::npos || line.front() == '#') {
            continue;
        }
        outgoing.push_back({false, line, {}});
    }
}

Settings parseArguments(int argc, char** argv)
{
    Settings settings;
    int i = 1;
    // Takes the next argument as the option's value, even one that starts with "--", and moves `i`
    // onto it; the loop's own step then goes past it.
    auto value = [&](const std::string& option) -> std::string {
        if (i + 1 >= argc) {
            throw UsageError(option + " needs a value");
        }
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") {
            // The break skips the loop's step, so the "--" is passed by hand and the program's
            // name comes next.
            ++i;
            break;
        }
        // The first argument without "--" in front is the program. Everything from there on
        // belongs to it, even what looks like an option of this tool.
        if (argument.rfind("--", 0) != 0) {
            break;
        }
        if (argument == "--event") {
            settings.outgoing.push_back({false, value(argument), {}});
        } else if (argument == "--events") {
            readEventsFile(value(argument), settings.outgoing);
        } else if (argument == "--frame") {
            settings.outgoing.push_back({true, value(argument), {}});
        } else if (argument == "--chunk-size") {
            settings.chunkSize = numberArgument<size_t>(argument, value(argument));
        } else if (argument == "--timeout") {
            settings.timeoutMs = numberArgument<long>(argument, value(argument));
        } else if (argument == "--expect-exit") {
            settings.expectedExit = numberArgument<int>(argument, value(argument));
        } else if (argument == "--stderr") {
            settings.stderrPath = value(argument);
        } else if (argument == "--frames") {
            settings.printFrames = true;
        } else if (argument == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            throw UsageError("unknown option " + argument);
        }
    }
    settings.program.assign(argv + i, argv + argc);
    if (settings.program.empty()) {
        throw UsageError("no program given");
    }
    // Every message is checked before the program starts.
    for (Outgoing& message : settings.outgoing) {
        // Strict mode of this reader accepts only an object or an array at the top, so --event 5
        // is bad usage; --frame 5 sends it unchecked.
        Json::Reader reader(Json::Features::strictMode());
        if (!message.raw && !reader.parse(message.text, message.value, false)) {
            throw UsageError("not a JSON text: " + message.text);
        }
    }
    return settings;
}

// Sends everything first, then reads until the output ends, and only then checks the exit. Returns
// 1 for an unexpected end; failures of the driver pass through to main() as exceptions.
int run(const Settings& settings)
{
    NativeMessagingDriver::Options options;
    options.timeout = std::chrono::milliseconds(settings.timeoutMs);
    options.stderrPath = settings.stderrPath;
    NativeMessagingDriver driver(settings.program, options);

    // Counts messages handed over completely; a chunked one counts once, after its last chunk.
    size_t sent = 0;
    try {
        for (const Outgoing& message : settings.outgoing) {
            if (message.raw) {
                driver.sendFrame(message.text);
            } else if (settings.chunkSize > 0 &&
                       toCompactJson(message.value).size() > settings.chunkSize) {
                driver.sendChunked(message.value, settings.chunkSize);
            } else {
                driver.send(message.value);
            }
            ++sent;
        }
    } catch (const InputClosedError& e) {
        // A program that stops reading early is reported but not failed for it: its answers are
        // still read, and its exit code decides. Other driver errors, such as a deadline, leave
        // run().
        std::cerr << "nmdriver: " << e.what() << " (" << sent << " of " << settings.outgoing.size()
                  << " messages sent)\n";
    }
    // Must come before the reading loops: a program that runs until its input ends would otherwise
    // keep its output open, and the loops would wait until the timeout.
    driver.closeInput();

    // Single frames are checked for length and UTF-8 only; chunks are neither parsed nor joined in
    // this mode.
    if (settings.printFrames) {
        while (const auto frame = driver.receiveFrame()) {
            std::cout << *frame << '\n';
        }
    } else {
        while (const auto message = driver.receive()) {
            // The text as the program sent it, joined from its chunks, not a new serialization of
            // the value.
            std::cout << message->text << '\n';
        }
    }
    // Brings the answers out ahead of the wait and of any complaint about the exit code.
    std::cout.flush();

    const ExitStatus status = driver.waitForExit();
    if (!status.isExitCode(settings.expectedExit)) {
        std::cerr << "nmdriver: the program ended with " << status.describe()
                  << ", expected exit code " << settings.expectedExit << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // UsageError is a std::exception too, so its handler has to stay the first of the two.
        return run(parseArguments(argc, argv));
    } catch (const UsageError& e) {
        std::cerr << "nmdriver: " << e.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "nmdriver: " << e.what() << '\n';
        return 1;
    }
}
