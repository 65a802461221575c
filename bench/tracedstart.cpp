// The start of a run through the shipped `nativehost` with a trace file
// beside the same start without one: a 6 MiB start in chunks and a 1 MiB
// start in one frame, each with its bulk either in a hidden parameter
// ("pkcs12uploadfile", which the trace shows by its length) or in a visible
// member that the host does not take as a parameter (it stands in the trace
// once, in the line of the received message). The run ends with a parameter
// error, so the host posts its result at once; the time runs from the first
// frame of the start to the posted result. The traced and the untraced host
// take turns, so that the machine's load weighs on both alike.
//
// Figures per case, medians over the iterations (milliseconds):
//   untraced_ms, traced_ms  the start to the posted result
//   ratio                   traced_ms / untraced_ms (goal with the bulk in a
//                           hidden parameter: 1.10 at most)
//   extra_ms                traced_ms - untraced_ms: what the trace costs
//   write_ms                one write of the message's bytes to a file in
//                           the trace file's folder, in this process: the
//                           least a trace that shows them pays
//   extra_per_write         extra_ms / write_ms (goal with visible bulk: 1 at
//                           most)
//   logger_ms               the host's logger writing one line of the
//                           message's bytes with the trace file set, in this
//                           process: the same write, and the copy the logger
//                           keeps of its trace in memory (in fresh memory,
//                           as in the host)
//   extra_per_logger        extra_ms / logger_ms
#include "BenchTempFolder.h"
#include "ChannelBenchSupport.h"
#include "Core/Logger.h"
#include "HostEvents.h"
#include "nmdriver/NativeMessagingDriver.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr size_t kMiB = 1024 * 1024;
// The extension's pieces.
constexpr size_t kPieceLength = 819200;

using Clock = std::chrono::steady_clock;

enum class Bulk { Hidden, Visible };

// The page's parameters; the bank code is no number, so the run ends with
// a parameter error as soon as it starts.
std::map<std::string, std::string> pageParameters()
{
    return {{"type", "application/x-quenor-sealkit-hbci-software"},
            {"returnurl", "https://bank.example/return"},
            {"returntarget", "result"},
            {"bankcode", "12A"}};
}

// The serialized start of exactly `size` bytes, its bulk where `bulk` says.
std::string startText(size_t size, Bulk bulk)
{
    std::map<std::string, std::string> parameters = pageParameters();
    const std::string member = bulk == Bulk::Hidden ? "pkcs12uploadfile" : "pagefiller";
    parameters[member] = "";
    const size_t frame =
        ZsTools::toCompactJson(NativeServiceTest::startPluginEvent(parameters)).size();
    if (frame >= size) {
        throw std::logic_error("the start's frame is longer than its size");
    }
    parameters[member] = ChannelBench::base64LikeText(size - frame);
    std::string text = ZsTools::toCompactJson(NativeServiceTest::startPluginEvent(parameters));
    if (text.size() != size) {
        throw std::logic_error("the start is not of its size");
    }
    return text;
}

// The frames the extension sends for the text: the text itself, or its
// chunks of one piece each.
std::vector<std::string> framesOf(const std::string& text, bool chunked)
{
    if (!chunked) {
        return {text};
    }
    std::vector<std::string> frames;
    for (size_t offset = 0; offset < text.size(); offset += kPieceLength) {
        const size_t length = std::min(kPieceLength, text.size() - offset);
        Json::Value chunk(Json::objectValue);
        chunk["transferMethod"] = "chunked";
        chunk["msgNo"] = 1;
        chunk["lastChunk"] = offset + length == text.size();
        chunk["content"] = Json::Value(text.data() + offset, text.data() + offset + length);
        frames.push_back(ZsTools::toCompactJson(chunk));
    }
    return frames;
}

// The settings of a host with and without a trace file.
class Settings {
public:
    Settings()
    {
        std::ofstream(machine_) << "";
        std::ofstream(untraced_) << "[Software\\Quenor\\Zantrel-Sign]\n";
        std::ofstream(traced_) << "[Software\\Quenor\\Zantrel-Sign]\nTraceFile="
                               << traceFile().string() << "\n";
        setenv("ZANTREL_SIGN_MACHINE_SETTINGS", machine_.c_str(), 1);
    }
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    void use(bool traced) const
    {
        setenv("ZANTREL_SIGN_USER_SETTINGS", (traced ? traced_ : untraced_).c_str(), 1);
    }
    std::filesystem::path traceFile() const { return folder_.path() / "trace.txt"; }
    std::filesystem::path folder() const { return folder_.path(); }

private:
    SepaBench::TempFolder folder_;
    std::filesystem::path machine_ = folder_.path() / "machine";
    std::filesystem::path untraced_ = folder_.path() / "untraced";
    std::filesystem::path traced_ = folder_.path() / "traced";
};

// One start through a fresh host, from its first frame to the posted
// result, in seconds; the host is up (it answered) before the time runs.
double startThroughHost(const Settings& settings, bool traced,
                        const std::vector<std::string>& frames)
{
    settings.use(traced);
    ZsTools::NativeMessagingDriver::Options options;
    options.timeout = std::chrono::milliseconds(120000);
    options.maximumFrameLength = 0;
    ZsTools::NativeMessagingDriver driver({ZS_NATIVEHOST_PROGRAM}, options);
    driver.send(NativeServiceTest::event("getNativeHostInfo"));
    driver.receiveMessage();
    const Clock::time_point started = Clock::now();
    for (const std::string& frame : frames) {
        driver.sendFrame(frame);
    }
    for (;;) {
        const ZsTools::ReceivedMessage message = driver.receiveMessage();
        if (message.value["eventName"] == "sendHttpPostRequest") {
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    driver.closeInput();
    while (driver.receive()) {
    }
    if (!driver.waitForExit().isExitCode(0)) {
        throw std::runtime_error("the host did not end with exit code 0");
    }
    return seconds;
}

// One write of the bytes to a fresh file in the folder, in seconds.
double writeOnce(const std::filesystem::path& folder, const std::string& bytes)
{
    const std::string path = (folder / "written.txt").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot open the file to write");
    }
    const Clock::time_point started = Clock::now();
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    ::close(fd);
    return seconds;
}

// The host's logger, with the trace file set, writing one line of the bytes,
// in seconds.
double logOnce(const Settings& settings, const std::string& bytes)
{
    settings.use(true);
    const auto logger = SecurityApi::makeHeapObject<ZeroradaRudazazUdozar::Logger>();
    std::string line = "Receiving message from browser: length=" + std::to_string(bytes.size()) +
                       ", Message=" + bytes;
    // The memory this process freed goes back to the system first: the
    // logger's copy takes fresh memory, as it does in the host.
    malloc_trim(0);
    const Clock::time_point started = Clock::now();
    logger->debug(std::move(line));
    return std::chrono::duration<double>(Clock::now() - started).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void TracedStart(benchmark::State& state, size_t size, bool chunked, Bulk bulk)
{
    const Settings settings;
    const std::string text = startText(size, bulk);
    const std::vector<std::string> frames = framesOf(text, chunked);
    std::vector<double> untraced;
    std::vector<double> traced;
    std::vector<double> written;
    std::vector<double> logged;
    try {
        for (auto _ : state) {
            untraced.push_back(startThroughHost(settings, false, frames));
            traced.push_back(startThroughHost(settings, true, frames));
            written.push_back(writeOnce(settings.folder(), text));
            logged.push_back(logOnce(settings, text));
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const double untracedMs = 1000 * median(untraced);
    const double tracedMs = 1000 * median(traced);
    const double writeMs = 1000 * median(written);
    const double loggerMs = 1000 * median(logged);
    state.counters["untraced_ms"] = untracedMs;
    state.counters["traced_ms"] = tracedMs;
    state.counters["ratio"] = untracedMs > 0 ? tracedMs / untracedMs : 0;
    state.counters["extra_ms"] = tracedMs - untracedMs;
    state.counters["write_ms"] = writeMs;
    state.counters["extra_per_write"] = writeMs > 0 ? (tracedMs - untracedMs) / writeMs : 0;
    state.counters["logger_ms"] = loggerMs;
    state.counters["extra_per_logger"] = loggerMs > 0 ? (tracedMs - untracedMs) / loggerMs : 0;
    state.counters["frames"] = static_cast<double>(frames.size());
}

} // namespace

BENCHMARK_CAPTURE(TracedStart, chunked_6MiB_hidden, 6 * kMiB, true, Bulk::Hidden)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(25);
BENCHMARK_CAPTURE(TracedStart, chunked_6MiB_visible, 6 * kMiB, true, Bulk::Visible)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(25);
BENCHMARK_CAPTURE(TracedStart, whole_1MiB_hidden, kMiB, false, Bulk::Hidden)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(25);
BENCHMARK_CAPTURE(TracedStart, whole_1MiB_visible, kMiB, false, Bulk::Visible)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(25);

BENCHMARK_MAIN();
