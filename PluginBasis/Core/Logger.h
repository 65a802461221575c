#pragma once

#include "Common/Exceptions/BaseException.h"
#include "Common/Media/Logger.h"
#include "Core/RegistryHolder.h"
#include "platform/FileDescriptor.h"

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

namespace ZeroradaRudazazUdozar {

// The trace of one plug-in run. Every line gets the local time, a level tag
// and the calling thread's id; the whole trace stays in memory (an error page
// can copy it), and when the setting "TraceFile" names a file each new logger
// empties that file, keeps it open for the run and appends every line to it
// at once, whole, in one write.
//
// Line format:
//   "dd.mm.yyyy hh:mm:ss [TAG] [THREADID] text"
// with TAG one of ERR, WRN, INF, DBG and THREADID the kernel thread id in
// upper-case hexadecimal, zero-padded to the width of a pointer. Continuation
// lines of a text are indented by the width of that prefix.
//
// The logger writes exactly the text it is given; callers never pass secrets.
class Logger : public SecurityApi::Logger, public RegistryHolder {
public:
    Logger();
    ~Logger() override;

    void error(std::string text) override;
    void warning(std::string text) override;
    void info(std::string text) override;
    void debug(std::string text) override;
    // Whether lines as long as whole messages are worth building: only
    // while a trace file is set, as the trace in memory would hold every
    // message of the run otherwise.
    bool wantsMessageTexts() const;

    // Levels: 1 error, 2 warning, 3 info, 4 debug. Other levels write nothing.
    virtual void log(int32_t level, std::string text);

    // One line describing a caught exception:
    // "<context>: Exception: <name>(<file>:<line>), Message: '<message>'",
    // without "<context>: " when the context is empty; <file> is only the
    // last component of the exception's source file.
    void logException(int32_t level, const std::string& context,
                      const SecurityApi::BaseException& exception);
    void logErrorException(const std::string& context, const SecurityApi::BaseException& exception);
    void logWarningException(const SecurityApi::BaseException& exception);

    std::string getTraceText() const;

protected:
    // Formats and writes one line with the given local time.
    void writeLine(const std::tm& localTime, int32_t level, const std::string& text);

private:
    // Lines from several threads never interleave. Recursive: logException
    // holds it while it calls log.
    mutable std::recursive_mutex mutex_;
    std::string traceText_;
    int32_t maxLevel_ = 4;
    // The formatted time of the last line and the time it shows.
    std::string timeText_;
    std::tm timeOfText_{};
    std::string traceFilePath_;
    // Open from the start of the run while the trace file can be written.
    Platform::FileDescriptor traceFile_;
};

} // namespace ZeroradaRudazazUdozar
