#include "Core/Logger.h"

#include <cstdio>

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

std::string threadId()
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                  static_cast<unsigned long long>(::gettid()));
    return buffer;
}

// The file holds the trace of a run: private to the user.
int openTraceFile(const std::string& path, int mode)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0600);
}

void appendToFile(const std::string& path, const std::string& line)
{
    const int fd = openTraceFile(path, O_APPEND);
    if (fd < 0) {
        return;
    }
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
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
        const int fd = openTraceFile(traceFilePath_, O_TRUNC);
        if (fd >= 0) {
            ::close(fd);
        }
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
    char time[64];
    std::snprintf(time, sizeof time, "%02d.%02d.%04d %02d:%02d:%02d", localTime.tm_mday,
                  localTime.tm_mon + 1, localTime.tm_year + 1900, localTime.tm_hour,
                  localTime.tm_min, localTime.tm_sec);
    const std::string prefix = std::string(time) + " " + levelTag(level) + " [" + threadId() + "] ";

    std::string line = prefix;
    for (const char c : text) {
        line.push_back(c);
        if (c == '\n') {
            line.append(prefix.size(), ' ');
        }
    }
    line.push_back('\n');

    traceText_ += line;
    if (!traceFilePath_.empty()) {
        appendToFile(traceFilePath_, line);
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
