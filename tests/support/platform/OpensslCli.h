#pragma once

#include <string>
#include <vector>

namespace ZsTest {

// Runs the openssl program with these arguments and standard input, expects
// it to succeed, and gives the value it prints: its output without blanks,
// colons and line ends, behind the last "=" (kdf, mac and dgst name their
// input in front of the value).
std::string opensslValue(const std::vector<std::string>& arguments, const std::string& input = {});

// How a run of the openssl program ended and what it printed on standard
// output, untouched.
struct OpensslRun {
    int exitCode = -1;
    std::string output;
};

// Runs the openssl program with these arguments and standard input.
OpensslRun runOpenssl(const std::vector<std::string>& arguments, const std::string& input = {});

// Runs the openssl program with these arguments and standard input, expects
// it to succeed, and gives what it printed, untouched.
std::string opensslOutput(const std::vector<std::string>& arguments, const std::string& input = {});

} // namespace ZsTest
