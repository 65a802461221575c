/*
 * Checks the retail MAC over a 16-byte key in two ways: against a known answer and against the
 * openssl program, which rebuilds the MAC from single DES steps. Further tests fix the zero
 * padding and the only accepted key length.
 */
#include "Common/Crypto/Des.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"

#include <gtest/gtest.h>

#include <string>

using namespace SecurityApi;

namespace {

const ByteArray kKey = ByteArray::fromHex("0123456789ABCDEFFEDCBA9876543210");

// The retail MAC as the openssl program computes it: DES-CBC under K1 over
// the zero-padded data, the last block then decrypted under K2 and encrypted
// under K1 again.
std::string opensslRetailMac(const ByteArray& key, const ByteArray& data)
{
    ByteArray padded(data);
    // Rounds up to whole blocks: 9 bytes become 16, while 16 stay 16 and gain no extra block.
    padded.padRight((data.size() + 7) / 8 * 8, 0);
    const std::string k1 = key.subArray(0, 8).toHexString();
    const std::string k2 = key.subArray(8, 8).toHexString();
    // OpenSSL 3 keeps single DES in its legacy provider, and naming one provider stops the default
    // from loading by itself, so both are named. The data already fills whole blocks, hence no
    // padding.
    const std::vector<std::string> legacy{"-provider", "legacy", "-provider", "default", "-nopad"};
    auto run = [&](std::vector<std::string> arguments, const std::string& input) {
        arguments.insert(arguments.end(), legacy.begin(), legacy.end());
        return ZsTest::opensslOutput(arguments, input);
    };
    const std::string chained =
        run({"enc", "-des-cbc", "-K", k1, "-iv", "0000000000000000"}, padded.toStdString());
    // Only the last cipher block goes on; it depends on all the blocks before it through the
    // chaining.
    const std::string decrypted =
        run({"enc", "-d", "-des-ecb", "-K", k2}, chained.substr(chained.size() - 8));
    const std::string mac = run({"enc", "-des-ecb", "-K", k1}, decrypted);
    return ByteArray(mac).toHexString();
}

} // namespace

TEST(DesRetailMac, GivesTheKnownAnswer)
{
    // The text has 24 characters, three full blocks, so padding plays no part here.
    EXPECT_EQ(Des::computeRetailMac(kKey, ByteArray(std::string("Now is the time for all ")))
                  .toHexString(),
              "A1C72E74EA3FA9B6");
}

TEST(DesRetailMac, AgreesWithTheOpensslProgramOverZeroPaddedData)
{
    // 16 and 200 fill whole blocks; 9, 28 and 61 need padding.
    for (const uint32_t length : {9u, 16u, 28u, 61u, 200u}) {
        ByteArray data(length, 0);
        for (uint32_t i = 0; i < length; ++i) {
            data.at(i) = static_cast<unsigned char>(i * 37 + 11);
        }
        const ByteArray key = ByteArray::fromHex("133457799BBCDFF10E329232EA6D0D73");
        EXPECT_EQ(Des::computeRetailMac(key, data).toHexString(), opensslRetailMac(key, data))
            << length;
    }
}

TEST(DesRetailMac, ZeroPaddingIsTheDataWithZeros)
{
    const ByteArray data = ByteArray::fromHex("0102030405060708090A0B");
    ByteArray padded(data);
    padded.padRight(16, 0);
    EXPECT_EQ(Des::computeRetailMac(kKey, data), Des::computeRetailMac(kKey, padded));
}

TEST(DesRetailMac, RefusesAKeyOfAnotherLength)
{
    // Neither a single DES key of 8 bytes nor a three-part key of 24 is taken.
    for (const uint32_t length : {0u, 8u, 24u}) {
        EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                      [&] { Des::computeRetailMac(ByteArray(length, 1), ByteArray(16, 0)); }),
                  formatMessage(MessageId::KeyLengthMust16CbcMacCalculation));
    }
}
