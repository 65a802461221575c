#include "CardCommon/CardApduTrace.h"

#include "CardCommon/CardBaseFunctions.h"

#include <algorithm>
#include <cstdint>

namespace SecurityApi::CardApduTrace {

namespace {

constexpr uint32_t kHeaderBytes = 4;
constexpr uint32_t kStatusWordBytes = 2;
constexpr unsigned char kClaTerminal = 0x20;
constexpr unsigned char kInsVerify = 0x20;
constexpr unsigned char kInsChangeReferenceData = 0x24;
constexpr unsigned char kInsResetRetryCounter = 0x2C;
constexpr unsigned char kInsGetChallenge = 0x84;
constexpr unsigned char kInsInternalAuthenticate = 0x88;
constexpr unsigned char kInsPerformSecurityOperation = 0x2A;
constexpr unsigned char kInsHhducTan = 0x76;

// The tunnel command of a keypad PIN entry: FF 91, 00 (verify) or 01
// (modify), 01, two zero bytes and the length of the structure behind it.
constexpr unsigned char kClaTunnel = 0xFF;
constexpr unsigned char kInsTunnel = 0x91;
constexpr uint32_t kTunnelHeaderBytes = 7;
// The fields before the command in a PIN verification and a PIN
// modification structure.
constexpr uint32_t kVerifyStructureHeaderBytes = 19;
constexpr uint32_t kModifyStructureHeaderBytes = 24;

bool isDesInternalAuthenticate(const ByteArray& command)
{
    return command.size() >= kHeaderBytes && command.at(1) == kInsInternalAuthenticate &&
           command.at(2) == 0x00 && (command.at(3) & 0xF0) == 0x80;
}

// The HHD-UC TAN command of a Secoder (20 76, tunnelled FF 91 06): its
// answer holds the TAN.
bool isHhducTan(const ByteArray& command)
{
    return command.size() >= kHeaderBytes &&
           ((command.at(0) == kClaTerminal && command.at(1) == kInsHhducTan) ||
            (command.at(0) == kClaTunnel && command.at(1) == kInsTunnel &&
             command.at(2) == (kInsHhducTan & 0x0F)));
}

bool isPsoDecipher(const ByteArray& command)
{
    return command.size() >= kHeaderBytes && command.at(1) == kInsPerformSecurityOperation &&
           command.at(2) == 0x80 && command.at(3) == 0x86;
}

// PSO ENCIPHER of a BDB card: its data is the message key in clear.
bool isPsoEncipher(const ByteArray& command)
{
    return command.size() >= kHeaderBytes && command.at(1) == kInsPerformSecurityOperation &&
           command.at(2) == 0x86 && command.at(3) == 0x80;
}

// The structure kind of a tunnelled keypad PIN entry, or Other.
ControlInput tunnelledStructure(const ByteArray& command)
{
    if (command.size() < kTunnelHeaderBytes || command.at(0) != kClaTunnel ||
        command.at(1) != kInsTunnel || command.at(2) > 0x01 || command.at(3) != 0x01 ||
        command.at(4) != 0x00 || command.at(5) != 0x00 ||
        command.at(6) != static_cast<unsigned char>(command.size() - kTunnelHeaderBytes)) {
        return ControlInput::Other;
    }
    return command.at(2) == 0x00 ? ControlInput::VerifyStructure : ControlInput::ModifyStructure;
}

// The first `count` bytes (all of them when there are fewer).
ByteArray head(const ByteArray& bytes, uint32_t count)
{
    return bytes.subArray(0, std::min(count, bytes.size()));
}

// A PIN structure's header, then what the command rule shows of the command
// it carries (the command keeps the structure's sensitivity).
ByteArray visibleStructure(uint32_t headerBytes, const ByteArray& structure)
{
    if (structure.size() <= headerBytes) {
        return structure;
    }
    ByteArray shown = head(structure, headerBytes);
    shown.append(visibleCommand(structure.subArray(headerBytes, structure.size() - headerBytes)));
    return shown;
}

bool hidesOwnData(const ByteArray& command)
{
    if (command.isSensitive()) {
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
    if (isPsoEncipher(command)) {
        return true;
    }
    return isDesInternalAuthenticate(command);
}

} // namespace

ByteArray visibleCommand(const ByteArray& command)
{
    if (command.size() < kHeaderBytes) {
        return ByteArray();
    }
    const ControlInput tunnelled = tunnelledStructure(command);
    if (tunnelled != ControlInput::Other) {
        ByteArray shown = head(command, kTunnelHeaderBytes);
        shown.append(visibleControlInput(
            tunnelled, command.subArray(kTunnelHeaderBytes, command.size() - kTunnelHeaderBytes)));
        return shown;
    }
    return hidesOwnData(command) ? head(command, kHeaderBytes) : command;
}

ByteArray visibleResponse(const ByteArray& command, const ByteArray& response)
{
    if (!hidesResponseData(command)) {
        return response;
    }
    if (response.size() < kStatusWordBytes) {
        return ByteArray();
    }
    return response.subArray(response.size() - kStatusWordBytes, kStatusWordBytes);
}

ByteArray visibleControlInput(ControlInput kind, const ByteArray& input)
{
    switch (kind) {
    case ControlInput::TerminalCommand:
        return visibleCommand(input);
    case ControlInput::VerifyStructure:
        return visibleStructure(kVerifyStructureHeaderBytes, input);
    case ControlInput::ModifyStructure:
        return visibleStructure(kModifyStructureHeaderBytes, input);
    case ControlInput::Other:
        break;
    }
    return input.isSensitive() ? ByteArray() : input;
}

namespace {

// Whether the command carries an Le field (cases 2 and 4, short form, and
// case 2 in extended form), so that its answer may hold data.
bool expectsData(const ByteArray& command)
{
    const uint32_t size = command.size();
    if (size == kHeaderBytes + 1) {
        return true;
    }
    if (size <= kHeaderBytes + 1) {
        return false;
    }
    const uint32_t lc = command.at(kHeaderBytes);
    return lc == 0 ? size == kHeaderBytes + 3 : size == kHeaderBytes + 2 + lc;
}

} // namespace

bool hidesCommandData(const ByteArray& command)
{
    return visibleCommand(command).size() < command.size();
}

bool hidesResponseData(const ByteArray& command)
{
    if (command.size() < kHeaderBytes) {
        return true;
    }
    return (command.isSensitive() && expectsData(command)) || command.at(1) == kInsGetChallenge ||
           isPsoDecipher(command) || isDesInternalAuthenticate(command) || isHhducTan(command);
}

std::string describeCommand(const ByteArray& command)
{
    const ByteArray shown = visibleCommand(command);
    if (shown.size() == command.size()) {
        return command.toHexString();
    }
    const std::string hidden =
        "(" + std::to_string(command.size() - shown.size()) + " bytes hidden)";
    return shown.empty() ? hidden : shown.toHexString() + " " + hidden;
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
