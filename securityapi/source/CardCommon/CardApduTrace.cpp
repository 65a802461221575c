#include "CardCommon/CardApduTrace.h"

#include "CardCommon/CardBaseFunctions.h"

#include <cstdint>

namespace SecurityApi::CardApduTrace {

namespace {

constexpr uint32_t kHeaderBytes = 4;
constexpr unsigned char kClaTerminal = 0x20;
constexpr unsigned char kInsVerify = 0x20;
constexpr unsigned char kInsChangeReferenceData = 0x24;
constexpr unsigned char kInsResetRetryCounter = 0x2C;
constexpr unsigned char kInsGetChallenge = 0x84;
constexpr unsigned char kInsInternalAuthenticate = 0x88;
constexpr unsigned char kInsPerformSecurityOperation = 0x2A;

bool isDesInternalAuthenticate(const ByteArray& command)
{
    return command.size() >= kHeaderBytes && command.at(1) == kInsInternalAuthenticate &&
           command.at(2) == 0x00 && (command.at(3) & 0xF0) == 0x80;
}

bool isPsoDecipher(const ByteArray& command)
{
    return command.size() >= kHeaderBytes && command.at(1) == kInsPerformSecurityOperation &&
           command.at(2) == 0x80 && command.at(3) == 0x86;
}

} // namespace

bool hidesCommandData(const ByteArray& command)
{
    if (command.isSensitive() || command.size() < kHeaderBytes) {
        return true;
    }
    const unsigned char ins = command.at(1);
    if (ins == kInsVerify || ins == kInsChangeReferenceData || ins == kInsResetRetryCounter) {
        return true;
    }
    if (command.at(0) == kClaTerminal && (ins == CardBaseFunctions::kInsPerformVerification ||
                                          ins == CardBaseFunctions::kInsModifyVerificationData)) {
        return true;
    }
    return isDesInternalAuthenticate(command);
}

bool hidesResponseData(const ByteArray& command)
{
    if (command.size() < kHeaderBytes) {
        return true;
    }
    return command.at(1) == kInsGetChallenge || isPsoDecipher(command) ||
           isDesInternalAuthenticate(command);
}

std::string describeCommand(const ByteArray& command)
{
    if (!hidesCommandData(command)) {
        return command.toHexString();
    }
    if (command.size() < kHeaderBytes) {
        return "(" + std::to_string(command.size()) + " bytes hidden)";
    }
    return command.subArray(0, kHeaderBytes).toHexString() + " (" +
           std::to_string(command.size() - kHeaderBytes) + " bytes hidden)";
}

std::string describeResponse(const ByteArray& command, const CardResponse& response)
{
    if (!hidesResponseData(command)) {
        return response.getBytes().toHexString();
    }
    const ByteArray statusWord(static_cast<int32_t>(response.getStatusWord()), 2, false);
    return "(" + std::to_string(response.getData().size()) + " bytes hidden) " +
           statusWord.toHexString();
}

} // namespace SecurityApi::CardApduTrace
