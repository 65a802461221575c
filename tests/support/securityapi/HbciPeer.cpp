/*
 * Starts a Java program as a child process for each request and turns its text output into bytes,
 * flags or maps of values. Requests go through run, with binary arguments written as hexadecimal.
 * Single results are read from the first output line, while the file and card checks parse
 * "name=value" lines and keep the rest of the output for the test. No state is kept between calls,
 * so each request carries all its inputs.
 */
#include "support/HbciPeer.h"

#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <sstream>

using SecurityApi::ByteArray;

namespace HbciPeer {

namespace {

// A failed exit code is a non-fatal test failure that shows the peer's whole output; the function
// still returns what was printed. Output without a line break is returned whole, because substr
// accepts npos as its length.
std::string firstLine(const Run& result)
{
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output.substr(0, result.output.find('\n'));
}

// The peer must print the result as hexadecimal on its first line; later lines are ignored.
ByteArray hexResult(const std::vector<std::string>& arguments)
{
    return ByteArray::fromHex(firstLine(run(arguments)));
}

} // namespace

// The arguments are passed as a vector, one entry per argument. A start failure is recorded here
// as a test failure, but a non-zero exit code is left for the caller to judge.
Run run(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{ZS_HBCIPEER_JAVA, "-cp", ZS_HBCIPEER_CLASSPATH, "HbciPeer"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const Platform::ChildProcessResult result = Platform::runChildProcess(argv, {}, true);
    EXPECT_TRUE(result.started) << ZS_HBCIPEER_JAVA;
    return Run{result.exitCode, result.output};
}

ByteArray mdc2(const ByteArray& data)
{
    return hexResult({"mdc2", data.toHexString()});
}

ByteArray retailMac(const ByteArray& key, const ByteArray& data)
{
    return hexResult({"retailmac", key.toHexString(), data.toHexString()});
}

ByteArray tripleDesEncrypt(const ByteArray& key, const ByteArray& data)
{
    return hexResult({"tdes-encrypt", key.toHexString(), data.toHexString()});
}

ByteArray tripleDesDecrypt(const ByteArray& key, const ByteArray& data)
{
    return hexResult({"tdes-decrypt", key.toHexString(), data.toHexString()});
}

// The five parts go in the order p, q, dP, dQ, qInv, followed by the data; the modulus and the
// private exponent are not sent.
ByteArray iso9796p1Sign(const SecurityApi::RsaPrivateKey& key, const ByteArray& data)
{
    return hexResult({"iso9796p1-sign", key.getPrime1().toHexString(),
                      key.getPrime2().toHexString(), key.getExponent1().toHexString(),
                      key.getExponent2().toHexString(), key.getCoefficient().toHexString(),
                      data.toHexString()});
}

bool iso9796p1Verify(const ByteArray& modulus, const ByteArray& exponent, const ByteArray& data,
                     const ByteArray& signature)
{
    const Run result = run({"iso9796p1-verify", modulus.toHexString(), exponent.toHexString(),
                            data.toHexString(), signature.toHexString()});
    // rfind with position 0 tests only the start, so a line break after "true" does no harm. A
    // rejected signature gives false without a test failure, which lets tests expect a rejection.
    return result.exitCode == 0 && result.output.rfind("true", 0) == 0;
}

Rdh1Check checkRdh1File(const std::filesystem::path& file, const ByteArray& password,
                        const ByteArray& userId, const ByteArray& macKeyConstant)
{
    // Bytes as hex: a command line is text in the peer's locale.
    const Run result = run({"rdh1-check", file.string(), password.toHexString(),
                            userId.toHexString(), macKeyConstant.toHexString()});
    Rdh1Check check;
    check.allOk = result.exitCode == 0;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        check.lines.push_back(line);
        // Splits at the first '=', so "a=b=c" gives the name "a" and the value "b=c". A repeated
        // name keeps its last value, while check.lines holds every line in order.
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            check.values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return check;
}

std::string flickerCode(const std::string& version, const std::string& startCode,
                        const std::string& data1, const std::string& data2,
                        const std::string& data3)
{
    return firstLine(run({"flicker", version, startCode, data1, data2, data3}));
}

Run chipTanTan(const std::string& reader, const ByteArray& challenge)
{
    return run({"chiptan-tan", reader, challenge.toHexString()});
}

DdvRun ddvCard1(const std::string& reader, const std::string& pin,
                const std::vector<std::string>& operations)
{
    // An empty PIN is sent as "-", which keeps the reader, the PIN and the operations at fixed
    // argument positions.
    std::vector<std::string> arguments{"ddv1", reader, pin.empty() ? "-" : pin};
    arguments.insert(arguments.end(), operations.begin(), operations.end());
    DdvRun result{run(arguments), {}};
    std::istringstream lines(result.run.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            result.values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return result;
}

RsaCardRead rsaCard(const std::string& reader, int index)
{
    RsaCardRead read;
    read.run = run({"rsa-card", reader, std::to_string(index)});
    std::istringstream lines(read.run.output);
    for (std::string line; std::getline(lines, line);) {
        // Tested before the '=' search, so a key line that contains '=' stays whole in keys and
        // does not land in values.
        if (line.rfind("key ", 0) == 0) {
            read.keys.push_back(line);
        } else if (const size_t equals = line.find('='); equals != std::string::npos) {
            read.values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return read;
}

} // namespace HbciPeer
