#include "Core/Logger.h"

#include "Common/Exceptions/SimpleException.h"
#include "Common/Values/ByteArray.h"
#include "Core/Registry.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
namespace fs = std::filesystem;

using ZsTest::readTestFile;

namespace {

// Lets a test write a line at a chosen time.
class TestLogger : public Logger {
public:
    using Logger::writeLine;
};

const std::string kBanner = "***** Start of Zantrel-Sign trace *****";
// True for "dd.mm.yyyy hh:mm:ss [TAG] [16 hex digits] text".
bool isTraceLine(const std::string& line)
{
    const std::string shape = "00.00.0000 00:00:00 [TAG] [0000000000000000] ";
    if (line.size() < shape.size()) {
        return false;
    }
    for (size_t i = 0; i < shape.size(); ++i) {
        const char c = line[i];
        if (i >= 21 && i < 24) {
            continue; // the tag, checked below
        }
        const bool ok = shape[i] != '0' ? c == shape[i]
                        : i >= 27       ? std::isxdigit(static_cast<unsigned char>(c)) &&
                                        !std::islower(static_cast<unsigned char>(c))
                                  : std::isdigit(static_cast<unsigned char>(c));
        if (!ok) {
            return false;
        }
    }
    const std::string tag = line.substr(21, 3);
    return tag == "ERR" || tag == "WRN" || tag == "INF" || tag == "DBG";
}

std::string ownThreadId()
{
    std::ostringstream id;
    id << std::uppercase << std::hex;
    id.width(16);
    id.fill('0');
    id << ::gettid();
    return id.str();
}

std::tm fixedTime()
{
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 2;
    time.tm_hour = 3;
    time.tm_min = 4;
    time.tm_sec = 5;
    return time;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

void setTraceFile(const std::string& path)
{
    writeRegistryString(Platform::SettingsHive::CurrentUser,
                        std::string(RegistryHolder::ProductKey), "TraceFile", path);
}

class LoggerTest : public ::testing::Test {
protected:
    ZsTest::SettingsSandbox sandbox;
};

} // namespace

TEST_F(LoggerTest, LineFormatIsExact)
{
    const auto logger = makeHeapObject<TestLogger>();
    const std::string prefix = "02.01.2024 03:04:05 ";
    const std::string id = " [" + ownThreadId() + "] ";
    const struct {
        int32_t level;
        const char* tag;
    } levels[] = {{1, "[ERR]"}, {2, "[WRN]"}, {3, "[INF]"}, {4, "[DBG]"}};
    std::string expected = logger->getTraceText();
    for (const auto& level : levels) {
        logger->writeLine(fixedTime(), level.level, "text");
        expected += prefix + level.tag + id + "text\n";
    }
    logger->writeLine(fixedTime(), 0, "never");
    logger->writeLine(fixedTime(), 5, "never");
    logger->log(0, "never");
    logger->log(5, "never");
    EXPECT_EQ(logger->getTraceText(), expected);
    for (const std::string& line : lines(expected)) {
        EXPECT_TRUE(isTraceLine(line)) << line;
    }
    EXPECT_FALSE(isTraceLine("02.01.2024 03:04:05 [INF] [00000000000a1b2c] lower-case id"));
    EXPECT_FALSE(isTraceLine("02.01.2024 03:04:05 [INF] [A1B2C] short id"));
}

// Lines in a row differ in one field of the time, or come from another
// thread: each shows its own time and its own thread.
TEST_F(LoggerTest, EachLineShowsItsOwnTimeAndThread)
{
    const auto logger = makeHeapObject<TestLogger>();
    std::tm nextSecond = fixedTime();
    nextSecond.tm_sec += 1;
    std::tm nextDay = fixedTime();
    nextDay.tm_mday += 1;
    std::tm nextYear = fixedTime();
    nextYear.tm_year += 1;
    const std::string before = logger->getTraceText();
    const std::string id = " [INF] [" + ownThreadId() + "] ";
    logger->writeLine(fixedTime(), 3, "a");
    logger->writeLine(nextSecond, 3, "b");
    logger->writeLine(nextDay, 3, "c");
    logger->writeLine(nextYear, 3, "d");
    logger->writeLine(fixedTime(), 3, "e");
    std::string otherId;
    std::thread other([&] {
        otherId = ownThreadId();
        logger->writeLine(fixedTime(), 3, "f");
    });
    other.join();
    ASSERT_NE(otherId, ownThreadId());
    EXPECT_EQ(logger->getTraceText(),
              before + "02.01.2024 03:04:05" + id + "a\n" + "02.01.2024 03:04:06" + id + "b\n" +
                  "03.01.2024 03:04:05" + id + "c\n" + "02.01.2025 03:04:05" + id + "d\n" +
                  "02.01.2024 03:04:05" + id + "e\n" + "02.01.2024 03:04:05 [INF] [" + otherId +
                  "] f\n");
}

TEST_F(LoggerTest, ContinuationLinesAreIndentedByThePrefix)
{
    const auto logger = makeHeapObject<TestLogger>();
    const std::string before = logger->getTraceText();
    logger->writeLine(fixedTime(), 3, "first\nsecond\n");
    const std::string prefix = "02.01.2024 03:04:05 [INF] [" + ownThreadId() + "] ";
    ASSERT_EQ(prefix.size(), 45u);
    const std::string indent(prefix.size(), ' ');
    EXPECT_EQ(logger->getTraceText(),
              before + prefix + "first\n" + indent + "second\n" + indent + "\n");
}

TEST_F(LoggerTest, BannerComesFirstAndNoFileWithoutSetting)
{
    for (const char* setting : {"", " \t\r\n"}) {
        if (*setting != '\0') {
            setTraceFile(setting);
        }
        const auto logger = makeHeapObject<Logger>();
        logger->debug("debug line");
        const std::vector<std::string> trace = lines(logger->getTraceText());
        ASSERT_EQ(trace.size(), 2u);
        EXPECT_TRUE(isTraceLine(trace[0])) << trace[0];
        EXPECT_EQ(trace[0].substr(20, 5), "[INF]");
        EXPECT_EQ(trace[0].substr(45), kBanner);
        EXPECT_EQ(trace[1].substr(45), "debug line");
    }
    // Only the settings file lives in the sandbox: no trace file was made.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.folder())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(LoggerTest, TraceFileIsEmptiedThenAppendedLineByLine)
{
    const fs::path traceFile = sandbox.folder() / "trace.txt";
    std::ofstream(traceFile) << "trace of an earlier run\n";
    setTraceFile("  " + traceFile.string() + "\n");

    const auto logger = makeHeapObject<Logger>();
    EXPECT_EQ(readTestFile(traceFile), logger->getTraceText());
    logger->error("an error");
    logger->warning("a warning\nover two lines");
    EXPECT_EQ(readTestFile(traceFile), logger->getTraceText());
    EXPECT_EQ(lines(readTestFile(traceFile))[0].substr(45), kBanner);
    EXPECT_EQ(readTestFile(traceFile).find("earlier"), std::string::npos);

    fs::remove(traceFile);
    const auto second = makeHeapObject<Logger>();
    struct stat status {};
    ASSERT_EQ(::stat(traceFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// The file is opened once for the run: lines follow it when it is moved,
// and no new file appears under the old name.
TEST_F(LoggerTest, TraceFileStaysOpenForTheRun)
{
    const fs::path traceFile = sandbox.folder() / "trace.txt";
    const fs::path moved = sandbox.folder() / "moved.txt";
    setTraceFile(traceFile.string());
    const auto logger = makeHeapObject<Logger>();
    fs::rename(traceFile, moved);
    logger->info("after the move");
    EXPECT_FALSE(fs::exists(traceFile));
    EXPECT_EQ(readTestFile(moved), logger->getTraceText());
}

TEST_F(LoggerTest, UnwritableTraceFileLeavesTheMemoryTrace)
{
    setTraceFile((sandbox.folder() / "missing" / "trace.txt").string());
    const auto logger = makeHeapObject<Logger>();
    logger->info("still here");
    EXPECT_EQ(lines(logger->getTraceText()).size(), 2u);
    EXPECT_FALSE(fs::exists(sandbox.folder() / "missing"));
}

TEST_F(LoggerTest, ExceptionText)
{
    const auto logger = makeHeapObject<Logger>();
    const struct {
        std::string sourceFile;
        std::string shown;
    } files[] = {
        {"C:\\build\\securityapi\\source\\Common\\DiskFile.cpp", "DiskFile.cpp"},
        {"securityapi/source/Common/DiskFile.cpp", "DiskFile.cpp"},
        {"PluginBasis/Unzipper", "Unzipper"},
        {"Tools.cpp", "Tools.cpp"},
        {"mixed\\path/Name.cpp", "Name.cpp"},
    };
    for (const auto& file : files) {
        const SecurityApi::SimpleException exception("Datei nicht gefunden", 42, file.sourceFile);
        logger->logWarningException(exception);
        const std::string line = lines(logger->getTraceText()).back();
        EXPECT_EQ(line.substr(20, 5), "[WRN]");
        EXPECT_EQ(line.substr(45), "Exception: SimpleException(" + file.shown +
                                       ":42), Message: 'Datei nicht gefunden'");
    }

    const SecurityApi::SimpleException exception("m", 7, "a/b.cpp");
    logger->logErrorException("", exception);
    logger->logErrorException("Reading key file", exception);
    const std::vector<std::string> trace = lines(logger->getTraceText());
    EXPECT_EQ(trace[trace.size() - 2].substr(20, 5), "[ERR]");
    EXPECT_EQ(trace[trace.size() - 2].substr(45),
              "Exception: SimpleException(b.cpp:7), Message: 'm'");
    EXPECT_EQ(trace.back().substr(45),
              "Reading key file: Exception: SimpleException(b.cpp:7), Message: 'm'");
}

TEST_F(LoggerTest, LinesFromManyThreadsStayWhole)
{
    const fs::path traceFile = sandbox.folder() / "trace.txt";
    setTraceFile(traceFile.string());
    const auto logger = makeHeapObject<Logger>();
    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < kLines; ++i) {
                logger->info("thread " + std::to_string(t) + " line " + std::to_string(i) +
                             "\ncontinued");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::string trace = logger->getTraceText();
    EXPECT_EQ(readTestFile(traceFile), trace);
    const std::vector<std::string> all = lines(trace);
    ASSERT_EQ(all.size(), 1u + 2u * kThreads * kLines);
    for (size_t i = 1; i < all.size(); i += 2) {
        EXPECT_TRUE(isTraceLine(all[i])) << all[i];
        EXPECT_EQ(all[i + 1], std::string(45, ' ').append("continued"));
    }
}

TEST_F(LoggerTest, InvokersWriteOnlyWithALogger)
{
    struct Traced final : SecurityApi::Logger::Invoker {};
    struct Main final : SecurityApi::Logger::GenericInvoker<Logger> {};

    Traced traced;
    traced.logError("nobody listens"); // no logger attached: nothing happens
    EXPECT_TRUE(traced.getLogger().isNull());

    Main main;
    main.setLogger(makeHeapObject<Logger>());
    traced.setLogger(main.getLogger());
    traced.logDebug("from the invoker");
    main.logWarning("from the main");
    const std::vector<std::string> trace = lines(main.getLogger()->getTraceText());
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[1].substr(20, 5), "[DBG]");
    EXPECT_EQ(trace[1].substr(45), "from the invoker");
    EXPECT_EQ(trace[2].substr(20, 5), "[WRN]");
}

// A PIN travels in a sensitive ByteArray; no trace operation takes one, so it
// can reach a trace only through an explicit conversion.
template <class L, class Text>
concept TracesAtLevel = requires(L& logger, const Text& text)
{
    logger.log(3, text);
};
template <class L, class Text>
concept TracesInfo = requires(L& logger, const Text& text)
{
    logger.info(text);
};
template <class I, class Text>
concept InvokerTraces = requires(I& invoker, const Text& text)
{
    invoker.logDebug(text);
    invoker.logError(text);
};

TEST_F(LoggerTest, SensitiveBytesCannotBeTraced)
{
    using SecurityApi::ByteArray;
    static_assert(TracesAtLevel<Logger, std::string> && !TracesAtLevel<Logger, ByteArray>);
    static_assert(TracesInfo<SecurityApi::Logger, std::string> &&
                  !TracesInfo<SecurityApi::Logger, ByteArray>);
    static_assert(!InvokerTraces<SecurityApi::Logger::Invoker, ByteArray>);
    static_assert(!InvokerTraces<SecurityApi::Logger::GenericInvoker<Logger>, ByteArray>);
    static_assert(InvokerTraces<SecurityApi::Logger::GenericInvoker<Logger>, std::string>);
}
