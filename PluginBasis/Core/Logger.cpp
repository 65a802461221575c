#include "Core/Logger.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace ZeroradaRudazazUdozar {

namespace {

const char* levelTag(int32_t level)
{
    switch (level) {
    case 1:
        return "[ERR]";
    case 2:
        return "[WRN]";
    case 3:
        return "[INF]";
    default:
        return "[DBG]";
    }
}

// Formatted once per thread: every line names its thread, and asking the
// kernel for the id each time costs a system call per line. Plain bytes,
// with nothing to destroy: lines written from the exit handlers of the
// process, after the thread's own objects have gone, still name it.
std::string_view threadId()
{
    thread_local char text[32] = {};
    if (text[0] == '\0') {
        std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                      static_cast<unsigned long long>(::gettid()));
    }
    return text;
}

bool sameSecond(const std::tm& a, const std::tm& b)
{
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour &&
           a.tm_mday == b.tm_mday && a.tm_mon == b.tm_mon && a.tm_year == b.tm_year;
}

// The file holds the trace of a run: private to the user.
int openTraceFile(const std::string& path, int mode)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0600);
}

// Writes the whole line; a write that fails leaves the rest out, as the
// trace file is a convenience.
void writeWhole(int fd, std::string_view line)
{
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
}

std::string lastPathComponent(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

} // namespace

Logger::Logger()
{
    traceFilePath_ = getTraceFile();
    if (!traceFilePath_.empty()) {
        // Kept open for the whole run: every line is one append to it.
        traceFile_ = Platform::FileDescriptor(openTraceFile(traceFilePath_, O_TRUNC | O_APPEND));
    }
    info("***** Start of Zantrel-Sign trace *****");
}

Logger::~Logger() = default;

void Logger::error(std::string text)
{
    log(1, std::move(text));
}

void Logger::warning(std::string text)
{
    log(2, std::move(text));
}

void Logger::info(std::string text)
{
    log(3, std::move(text));
}

void Logger::debug(std::string text)
{
    log(4, std::move(text));
}

bool Logger::wantsMessageTexts() const
{
    return !traceFilePath_.empty();
}

void Logger::log(int32_t level, std::string text)
{
    const std::time_t now = std::time(nullptr);
    std::tm localTime{};
    ::localtime_r(&now, &localTime);
    writeLine(localTime, level, text);
}

void Logger::writeLine(const std::tm& localTime, int32_t level, const std::string& text)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (level < 1 || level > maxLevel_) {
        return;
    }
    // Lines come in bursts within one second: the time is formatted again
    // only when it has moved on.
    if (timeText_.empty() || !sameSecond(localTime, timeOfText_)) {
        char time[64];
        std::snprintf(time, sizeof time, "%02d.%02d.%04d %02d:%02d:%02d", localTime.tm_mday,
                      localTime.tm_mon + 1, localTime.tm_year + 1900, localTime.tm_hour,
                      localTime.tm_min, localTime.tm_sec);
        timeText_ = time;
        timeOfText_ = localTime;
    }
    std::string prefix;
    prefix.reserve(timeText_.size() + 32);
    prefix.append(timeText_).append(" ").append(levelTag(level)).append(" [");
    prefix.append(threadId()).append("] ");

    // The line goes straight into the trace text; only the file needs it
    // on its own.
    const size_t start = traceText_.size();
    traceText_ += prefix;
    const char* rest = text.data();
    const char* const end = rest + text.size();
    while (rest != end) {
        const void* found = std::memchr(rest, '\n', static_cast<size_t>(end - rest));
        const char* const next = found != nullptr ? static_cast<const char*>(found) + 1 : end;
        traceText_.append(rest, next);
        if (found != nullptr) {
            traceText_.append(prefix.size(), ' ');
        }
        rest = next;
    }
    traceText_.push_back('\n');
    if (!traceFilePath_.empty()) {
        if (!traceFile_.valid()) {
            // Not there at the start of the run: tried again for every line.
            traceFile_ = Platform::FileDescriptor(openTraceFile(traceFilePath_, O_APPEND));
        }
        if (traceFile_.valid()) {
            writeWhole(traceFile_.get(), std::string_view(traceText_).substr(start));
        }
    }
}

void Logger::logException(int32_t level, const std::string& context,
                          const SecurityApi::BaseException& exception)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::string text = context.empty() ? std::string() : context + ": ";
    text += "Exception: " + exception.getName() + "(" +
            lastPathComponent(exception.getSourceFile()) + ":" +
            std::to_string(exception.getLine()) + "), Message: '" + exception.getMessage() + "'";
    log(level, std::move(text));
}

void Logger::logErrorException(const std::string& context,
                               const SecurityApi::BaseException& exception)
{
    logException(1, context, exception);
}

void Logger::logWarningException(const SecurityApi::BaseException& exception)
{
    logException(2, "", exception);
}

std::string Logger::getTraceText() const
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    return traceText_;
}

} // namespace ZeroradaRudazazUdozar
