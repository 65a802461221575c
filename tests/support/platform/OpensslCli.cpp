/*
 * Runs the installed openssl program for tests and returns its exit code and output, the output
 * alone, or just the value in it. The expectations are non-fatal, so after a failed run the caller
 * still gets whatever was printed.
 */
#include "support/OpensslCli.h"

#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ZsTest {

OpensslRun runOpenssl(const std::vector<std::string>& arguments, const std::string& input)
{
    const std::string program = Platform::findExecutable("openssl");
    EXPECT_FALSE(program.empty()) << "openssl is not installed";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const Platform::ChildProcessResult result = Platform::runChildProcess(argv, input, true);
    EXPECT_TRUE(result.started);
    return OpensslRun{result.exitCode, result.output};
}

std::string opensslOutput(const std::vector<std::string>& arguments, const std::string& input)
{
    const OpensslRun run = runOpenssl(arguments, input);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

std::string opensslValue(const std::vector<std::string>& arguments, const std::string& input)
{
    const std::string program = Platform::findExecutable("openssl");
    EXPECT_FALSE(program.empty()) << "openssl is not installed";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const Platform::ChildProcessResult result = Platform::runChildProcess(argv, input, true);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0);
    std::string output = result.output;
    // "SHA2-256(stdin)= ab:cd" and a line end become "SHA2-256(stdin)=abcd", which gives "abcd".
    output.erase(std::remove_if(output.begin(), output.end(),
                                [](char c) { return c == ':' || c == '\n' || c == ' '; }),
                 output.end());
    // Without a "=" find_last_of gives npos, and npos + 1 wraps to 0, so the whole output is
    // returned. The value itself must not contain "=": Base64 with padding would come out empty.
    return output.substr(output.find_last_of('=') + 1);
}

} // namespace ZsTest
