/*
 * Has the user verify or change a PIN on the reader's own keypad. Each operation checks its
 * arguments, builds a binary structure that ends with the card command, and sends it through the
 * FF91 tunnel or by control codes. Where the reader lacks the one-step control feature, a start
 * call, polling for keys and a finish call take its place, in that order. All control calls share
 * the receive buffer, so the answer is read straight after the last of them. Its status word then
 * becomes an exception or goes back to the caller.
 */
#include "PcscReader/PCSCCardReader.h"

#include "Common/Exceptions/AuthenticationBlockedException.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NewPinNotWellDefinedException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordAbortException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TimeoutException.h"
#include "Common/Values/MediaCodes.h"
#include "PcscReader/PcscTrace.h"

#include <algorithm>
#include <thread>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/PcscReader/PCSCCardReaderPinEntry"};
constexpr const char* kVerifyLabel = "PCSCCardReader::verifyPinClass2AndUp";
constexpr const char* kModifyLabel = "PCSCCardReader::internalModifyPinClass2AndUp";
constexpr const char* kKeyLabel = "PCSCCardReader::waitForKeyPressed";

// The tunnel command carries the structure's length in one byte.
constexpr uint32_t kMaxTunnelledStructure = 0xFF;
// What the trace shows of a change whose command holds the current PIN:
// the tunnel header, the structure header and the command header.
constexpr int32_t kVisibleTunnelledChange = 35;
// The structure header and the command header.
constexpr int32_t kVisibleControlChange = 28;
// The first byte of a format-2 PIN block: control nibble 2, length 0.
constexpr unsigned char kBlockControl = 0x20;
// The PIN format that selects the format-2 block handling. Other formats go straight into the low
// bits of the structure's format byte.
constexpr int32_t kFormatBlock = 3;
// Entry validation condition of the structure: an entry ends when the user presses the validation
// key.
constexpr unsigned char kValidationKey = 0x02;
// The two language bytes are appended low byte first, so 07 04 stands for the identifier 0x0407.
constexpr unsigned char kLangIdLow = 0x07;
constexpr unsigned char kLangIdHigh = 0x04;
// The pause between two polls, which limits a waiting loop to about 66 control calls a second.
constexpr auto kKeyPollInterval = std::chrono::milliseconds(15);

// Enter is the one key that completes an entry; the three codes after it end the wait without
// success.
constexpr unsigned char kKeyEnter = 0x0D;
constexpr unsigned char kKeyCorrection = 0x0E;
constexpr unsigned char kKeyCancel = 0x1B;
constexpr unsigned char kKeyTimeout = 0x40;

using PcscTrace::code;
using PcscTrace::kError;
using PcscTrace::kInfo;

// The range is that of a nibble. Callers convert from unsigned char first, so 200 arrives as -56
// and is caught by the lower bound.
bool inDigitRange(int8_t value)
{
    return value >= 0 && value <= 15;
}

// The caller's line can be passed in, so that a failure found by a shared check is reported where
// the control call was made.
[[noreturn]] void raiseTransmissionFailed(SourceLine where = SourceLine::current())
{
    throw CardReaderCommunicationException(
        formatMessage(MessageId::TransmissionCommandChipcardFailed), where.line(), kSource.text(),
        0);
}

void appendLittleEndian32(ByteArray& out, uint32_t value)
{
    // The lowest byte goes first: 0x0000010D is appended as 0D 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        out.append(static_cast<unsigned char>(value >> shift));
    }
}

// A structure longer than the reader's buffer, or than the one length byte
// of the tunnel command, would be cut or wrapped: it is refused instead.
void checkStructureFits(const ByteArray& structure, bool tunnelled)
{
    // For the tunnel, 255 bytes still fit; 256 would leave a length byte of 0.
    const uint32_t limit = tunnelled ? kMaxTunnelledStructure : PCSCCardReader::kReceiveCapacity;
    if (structure.size() > limit) {
        raise<ParameterException>(kSource, MessageId::DataDoesNotFitIntoActualByteArray);
    }
}

// Writes the control byte of a format-2 PIN block at the block's place in
// the command data; the reader completes length and digits.
void markPinBlock(ByteArray& command, int8_t position)
{
    // The 5 skips the four header bytes and Lc, so position 0 is the first data byte. The caller
    // must have checked that the position is not negative and lies within the command.
    command.at(static_cast<uint32_t>(position) + 5) = kBlockControl;
}

// Both lengths of a PIN entry are a digit count the structure holds in a
// nibble.
void checkPinLengths(int8_t minimum, int8_t maximum, SourceLine where = SourceLine::current())
{
    if (!inDigitRange(minimum)) {
        raise<ParameterException>({kSource, where}, MessageId::InvalidMinimumPinLength);
    }
    if (!inDigitRange(maximum)) {
        raise<ParameterException>({kSource, where}, MessageId::InvalidMaximumPinLength);
    }
}

// The start of a PIN verification or modification structure: the reader's
// two time-outs. It will carry the command, so it is sensitive.
ByteArray startPinStructure(unsigned char timeOut, unsigned char timeOut2)
{
    ByteArray structure;
    structure.setSensitive();
    structure.append(timeOut);
    structure.append(timeOut2);
    return structure;
}

// The end of a PIN structure: the three bytes of the teo prologue, the
// command's length (four bytes, little-endian) and the command.
void finishPinStructure(ByteArray& structure, const ByteArray& command)
{
    structure.append(0x00);
    structure.append(0x00);
    structure.append(0x00);
    // This counts the command alone, not the structure around it: a 13-byte command gives 0D 00 00
    // 00.
    appendLittleEndian32(structure, command.size());
    structure.append(command);
}

// The command with data of at least `length` bytes: what it carries, then
// FF up to the length (Lc set to it). A reader overwrites the blocks with the
// typed PINs and leaves the rest as filler.
ByteArray pinBlocksCommand(const ByteArray& command, int32_t length)
{
    constexpr uint32_t kHeader = 4;
    ByteArray out = command.subArray(0, kHeader);
    out.setSensitive();
    ByteArray data;
    // A command of five bytes or fewer has no data. Otherwise the smaller of Lc and the bytes
    // really there is taken, so an Lc that claims too much does not read past the end.
    if (command.size() > kHeader + 1) {
        data = command.subArray(
            kHeader + 1, std::min<uint32_t>(command.at(kHeader), command.size() - kHeader - 1));
    }
    // This only pads: data already longer than the requested length is kept whole. With no data
    // and a length of 16, the header 00 24 00 01 becomes 00 24 00 01 10 followed by sixteen FF
    // bytes.
    while (static_cast<int32_t>(data.size()) < length) {
        data.append(0xFF);
    }
    out.append(static_cast<unsigned char>(data.size()));
    out.append(data);
    return out;
}

// The structure behind a tunnel command header, whose last byte is the
// structure's length.
ByteArray tunnelCommand(const char* headerHex, const ByteArray& structure)
{
    ByteArray tunnelled = ByteArray::fromHex(headerHex);
    tunnelled.setSensitive();
    // Index 6 is right because both headers in use are seven bytes long. The cast relies on
    // checkStructureFits having limited the structure to 255 bytes; one of 30 bytes sets 1E here.
    tunnelled.at(6) = static_cast<unsigned char>(structure.size());
    tunnelled.append(structure);
    return tunnelled;
}

// The answer of the reader or card after PIN entry: its own endings become
// exceptions (in this order), the card's answers go back to the caller.
CardResponse mapPinEntryStatus(const CardResponse& response, bool change)
{
    if (!response.hasStatusWord()) {
        return response;
    }
    // These exact values have to be handled before the mask test below, which would otherwise
    // report 0x6400 and 0x6401 as a missing card. Status words not named here, such as 0x9000 or
    // the 0x63C2 of a wrong PIN, pass through to the caller.
    switch (response.getStatusWord()) {
    case 0x6400:
    case 0x6F0C:
        raise<TimeoutException>(kSource, MessageId::CardReaderTimeout);
    case 0x6401:
    case 0x6F01:
        raise<PasswordAbortException>(kSource, MessageId::UserCancelledTransaction);
    case 0x6B80:
        raise<ParameterException>(kSource, MessageId::TransmissionSecoderCommandCardReaderFailed);
    case 0x6402:
        // Only a change can fail because the new PIN was not repeated alike. In a verification
        // 0x6402 leaves the switch and is reported as a missing card by the test below.
        if (change) {
            raise<NewPinNotWellDefinedException>(kSource, MessageId::NewPinNotUnique);
        }
        break;
    case 0x6700:
        raise<PasswordLengthException>(kSource, MessageId::InvalidPinLength);
    case 0x6983:
        throw AuthenticationBlockedException(formatMessage(MessageId::RetryCounter0), __LINE__,
                                             kSource.text(), 0);
    default:
        break;
    }
    if ((response.getStatusWord() & 0xFF00) == 0x6400) {
        raise<InitMediaException>(kSource, MessageId::NoChipcardInserted);
    }
    return response;
}

} // namespace

// Does nothing when no status callback is registered, so callers need not test for one.
void PCSCCardReader::reportStatus(int32_t status) const
{
    if (getCallBackContainer().getStatusCallback() != nullptr) {
        getCallBackContainer().setStatus(status);
    }
}

// Lets the user type the PIN on the keypad; the command template only says where the reader is to
// insert it. The display text is not used: the reader is given a message index instead.
CardResponse PCSCCardReader::verifyPinClass2AndUp(const ByteArray& commandTemplate,
                                                  unsigned char minLength, unsigned char maxLength,
                                                  unsigned char pinPosition, int32_t pinFormat,
                                                  const std::string& /*displayText*/,
                                                  int32_t messageIndex)
{
    if (!hasKeypad()) {
        raise<NotSupportedException>(kSource, MessageId::CardReaderDoesNotSupportPinVerification);
    }
    // The bounds are handled as signed bytes, so values above 127 turn negative and fail the range
    // checks.
    const auto minimum = static_cast<int8_t>(minLength);
    const auto maximum = static_cast<int8_t>(maxLength);
    const auto position = static_cast<int8_t>(pinPosition);
    checkPinLengths(minimum, maximum);
    if (!inDigitRange(position)) {
        raise<ParameterException>(kSource, MessageId::InvalidPinPosition);
    }
    ByteArray command(commandTemplate);
    const auto format = static_cast<unsigned char>(pinFormat);
    if (pinFormat == kFormatBlock) {
        // The block's first byte must exist before it is marked: position 0 needs a command of at
        // least six bytes.
        if (command.size() <= static_cast<uint32_t>(position) + 5) {
            raise<ParameterException>(kSource, MessageId::InvalidValueNewPinPositionInvalidCommand);
        }
        markPinBlock(command, position);
    }
    ByteArray structure = startPinStructure(pinTimeOut_, pinTimeOut2_);
    if (pinFormat == kFormatBlock) {
        // The position is one higher than the block's, because the digits start after the control
        // byte. Block position 0 gives 0x80 | 0x01 | 0x08 = 0x89.
        structure.append(static_cast<unsigned char>(0x80 | 0x01 | ((position + 1) << 3)));
        structure.append(0x47);
        structure.append(0x04);
    } else {
        // Here the PIN starts at the position itself. Format 2 at position 0 gives 0x82, and at
        // position 5 it gives 0xAA.
        structure.append(static_cast<unsigned char>(0x80 | format | (position << 3)));
        structure.append(0x00);
        structure.append(0x00);
    }
    // The maximum comes first because the two lengths form one little-endian value: 4 to 8 digits
    // are sent as 08 04.
    structure.append(static_cast<unsigned char>(maximum));
    structure.append(static_cast<unsigned char>(minimum));
    structure.append(kValidationKey);
    structure.append(0x01);
    structure.append(kLangIdLow);
    structure.append(kLangIdHigh);
    structure.append(static_cast<unsigned char>(messageIndex));
    finishPinStructure(structure, command);

    // The path has to be known before the size check, since the tunnel allows far less than the
    // receive buffer would.
    const bool tunnel = supportsSCardTransmitFF91();
    checkStructureFits(structure, tunnel);
    CardResponse response;
    if (tunnel) {
        response = sendCardCommand(tunnelCommand("FF910001000000", structure), kVerifyLabel);
    } else {
        // A reader with the direct feature does the whole entry in one control call. Otherwise the
        // start code is used, and the answer comes only with the finish call.
        const bool direct = featureCode(VerifyPinDirect) != 0;
        const uint32_t controlCode =
            direct ? featureCode(VerifyPinDirect) : featureCode(VerifyPinStart);
        ControlResult result = scardControl(kVerifyLabel, controlCode, structure, kReceiveCapacity);
        if (!direct) {
            // The start call may succeed without returning bytes, so only its return code is
            // checked.
            checkControlResult(result, kVerifyLabel, MessageId::SCardControlFailedReturnCode,
                               false);
            // The outcome is ignored on purpose: the finish call is made whichever key ended the
            // entry, and its answer tells how the verification went.
            waitForKeyPressed(kVerifyLabel);
            result = scardControl(kVerifyLabel, featureCode(VerifyPinFinish), ByteArray(),
                                  kReceiveCapacity);
        }
        // For both variants this is the call that carries the status word, so an empty answer is
        // now an error.
        checkControlResult(result, kVerifyLabel, MessageId::SCardControlFailedReturnCode, true);
        response = CardResponse(receivedBytes(result.length), 1);
    }
    return mapPinEntryStatus(response, false);
}

// Both PINs are typed on the keypad. A position of 0xFF becomes -1 in the conversion, which for
// the new PIN means that none is given.
CardResponse PCSCCardReader::modifyPinClass2AndUp(const ByteArray& commandTemplate,
                                                  unsigned char minLength, unsigned char maxLength,
                                                  unsigned char oldPinPosition,
                                                  unsigned char newPinPosition, int32_t pinFormat,
                                                  const std::string& displayText,
                                                  int32_t messageIndex1, int32_t messageIndex2,
                                                  int32_t messageIndex3)
{
    return internalModifyPinClass2AndUp(commandTemplate, minLength, maxLength, true,
                                        static_cast<int8_t>(oldPinPosition),
                                        static_cast<int8_t>(newPinPosition), pinFormat, displayText,
                                        messageIndex1, messageIndex2, messageIndex3);
}

// The current PIN is already in the command and only the new one is typed, hence the old position
// of -1. The 0 fills the message slot of the current PIN, so the caller's two indices land in the
// second and third slots, the ones read in this case.
CardResponse PCSCCardReader::modifyPinClass2AndUpWithFormat(
    const ByteArray& command, unsigned char minLength, unsigned char maxLength,
    unsigned char newPinPosition, int32_t pinFormat, const std::string& displayText,
    int32_t messageIndex1, int32_t messageIndex2)
{
    return internalModifyPinClass2AndUp(command, minLength, maxLength, false, -1,
                                        static_cast<int8_t>(newPinPosition), pinFormat, displayText,
                                        0, messageIndex1, messageIndex2);
}

// Does the work for both public variants; oldPinOnKeypad says whether the reader also asks for the
// current PIN. The flag decides the layout of the structure, the number of prompts, how much is
// traced and whether the receive buffer is cleared at the end.
CardResponse PCSCCardReader::internalModifyPinClass2AndUp(
    const ByteArray& commandTemplate, unsigned char minLength, unsigned char maxLength,
    bool oldPinOnKeypad, int8_t oldPinPosition, int8_t newPinPosition, int32_t pinFormat,
    const std::string& /*displayText*/, int32_t messageIndex1, int32_t messageIndex2,
    int32_t messageIndex3)
{
    if (!hasKeypad()) {
        raise<NotSupportedException>(kSource, MessageId::CardReaderDoesNotSupportPinModification);
    }
    const auto minimum = static_cast<int8_t>(minLength);
    const auto maximum = static_cast<int8_t>(maxLength);
    checkPinLengths(minimum, maximum);
    // Without the current PIN on the keypad the command carries it: every
    // copy is sensitive, and the trace shows headers only.
    ByteArray command(commandTemplate);
    command.setSensitive();
    const auto format = static_cast<unsigned char>(pinFormat);
    if (pinFormat == kFormatBlock) {
        // In the block format the new PIN needs a place of its own, since only the other formats
        // can put it right behind the current one.
        if (newPinPosition < 0) {
            raise<ParameterException>(kSource, MessageId::InvalidValueNewPinPositionInvalidCommand);
        }
        // An old position of -1 passes with five bytes or more, as -1 + 5 is 4; the check of the
        // new position then sets the real minimum.
        if (static_cast<int32_t>(command.size()) <= oldPinPosition + 5) {
            raise<ParameterException>(kSource, MessageId::InvalidValueOldPinPositionInvalidCommand);
        }
        if (static_cast<int32_t>(command.size()) <= newPinPosition + 5) {
            raise<ParameterException>(kSource, MessageId::InvalidValueNewPinPositionInvalidCommand);
        }
        if (oldPinPosition >= 0) {
            markPinBlock(command, oldPinPosition);
        }
        markPinBlock(command, newPinPosition);
    }
    // Without a new-PIN position the new PIN follows the current one. A
    // reader inserts each PIN at a fixed offset, so both typed PINs get a
    // block of the maximum length, filled with FF in the command.
    const bool followingBlocks = pinFormat != kFormatBlock && oldPinOnKeypad && newPinPosition < 0;
    const int32_t oldOffset = oldPinPosition < 0 ? 0 : oldPinPosition;
    if (followingBlocks) {
        // The data grows to hold both blocks: with offset 0 and a maximum of 8 it is 16 bytes, the
        // current PIN at 0 and the new one at 8.
        command = pinBlocksCommand(command, oldOffset + 2 * maximum);
    }
    const bool kobil = getCardReaderManufacturer() == kManufacturerKobil;
    ByteArray structure = startPinStructure(pinTimeOut_, pinTimeOut2_);
    if (pinFormat == kFormatBlock) {
        structure.append(0x89);
        // Two digits share a byte, so the low bits hold half the maximum, rounded up: 12 digits
        // give 0x46 and 5 digits give 0x43.
        structure.append(static_cast<unsigned char>(0x40 | ((maximum + 1) / 2)));
        structure.append(0x04);
        // Readers of the one manufacturer tested above get both offsets one higher: block position
        // 0 is sent as 1 to them and as 0 to others.
        structure.append(static_cast<unsigned char>(oldPinPosition + (kobil ? 1 : 0)));
        structure.append(static_cast<unsigned char>(newPinPosition + (kobil ? 1 : 0)));
    } else {
        // The position goes into the format byte only if the current PIN is typed. Format 2 with
        // the current PIN at 0 gives 0x82 either way.
        structure.append(static_cast<unsigned char>(
            oldPinOnKeypad ? 0x80 | format | (oldPinPosition << 3) : 0x80 | format));
        // The block size is the maximum length where the new PIN has a place of its own, whether
        // given by the caller or made by the padding above; otherwise it is 0.
        structure.append(
            static_cast<unsigned char>(newPinPosition >= 0 || followingBlocks ? maximum : 0));
        structure.append(0x00);
        structure.append(static_cast<unsigned char>(oldOffset));
        // With following blocks the new PIN starts one full block after the current one, so offset
        // 0 and a maximum of 8 give 8. A missing position is otherwise sent as 0.
        structure.append(static_cast<unsigned char>(
            followingBlocks ? oldOffset + maximum : (newPinPosition < 0 ? 0 : newPinPosition)));
    }
    structure.append(static_cast<unsigned char>(maximum));
    structure.append(static_cast<unsigned char>(minimum));
    // Bit 0 asks for the new PIN to be typed twice, bit 1 for the current PIN to be typed as well.
    structure.append(oldPinOnKeypad ? 0x03 : 0x01);
    structure.append(kValidationKey);
    // The number of prompts matches the entries: current, new and repeated PIN, or just the last
    // two.
    structure.append(oldPinOnKeypad ? 3 : 2);
    structure.append(kLangIdLow);
    structure.append(kLangIdHigh);
    // Without a prompt for the current PIN the other indices move up one slot and the last is
    // filled with 0, so the structure keeps its length.
    structure.append(static_cast<unsigned char>(oldPinOnKeypad ? messageIndex1 : messageIndex2));
    structure.append(static_cast<unsigned char>(oldPinOnKeypad ? messageIndex2 : messageIndex3));
    structure.append(static_cast<unsigned char>(oldPinOnKeypad ? messageIndex3 : 0));
    // The fields before the command come to 24 bytes here. With the command's four header bytes
    // that makes the 28 visible in a control trace, and the seven tunnel bytes bring it to 35, so
    // a change to the layout must adjust both constants.
    finishPinStructure(structure, command);

    const bool tunnel = supportsSCardTransmitFF91();
    checkStructureFits(structure, tunnel);
    CardResponse response;
    if (tunnel) {
        // The command is declared secret only when it carries the current PIN; otherwise the count
        // is not read and the trace rule decides alone.
        response = sendCardCommand(tunnelCommand("FF910101000000", structure), kModifyLabel,
                                   !oldPinOnKeypad, kVisibleTunnelledChange);
    } else {
        const bool direct = featureCode(ModifyPinDirect) != 0;
        const uint32_t controlCode =
            direct ? featureCode(ModifyPinDirect) : featureCode(ModifyPinStart);
        // The -1 leaves the trace to the rule when both PINs are typed; the other case cuts it
        // before the command's data.
        ControlResult result = scardControl(kModifyLabel, controlCode, structure, kReceiveCapacity,
                                            oldPinOnKeypad ? -1 : kVisibleControlChange);
        if (!direct) {
            checkControlResult(result, kModifyLabel, MessageId::SCardControlFailedReturnCode,
                               false);
            reportStatus(MediaStatus::ReaderPinChangeCurrentPin);
            // Each further prompt is reported only after Enter has ended the one before. Any other
            // ending skips the remaining prompts and goes on to the finish call.
            if (waitForKeyPressed(kModifyLabel)) {
                reportStatus(MediaStatus::ReaderPinChangeNewPin);
                if (waitForKeyPressed(kModifyLabel)) {
                    reportStatus(MediaStatus::ReaderPinChangeRepeatPin);
                    waitForKeyPressed(kModifyLabel);
                }
            }
            // Reported after a cancelled entry as well as a complete one, so the callback learns
            // that the prompts are over before the final answer is fetched.
            reportStatus(MediaStatus::ReaderPinChangeEnd);
            result = scardControl(kModifyLabel, featureCode(ModifyPinFinish), ByteArray(),
                                  kReceiveCapacity);
        }
        checkControlResult(result, kModifyLabel, MessageId::SCardControlFailedReturnCodeText, true);
        response = CardResponse(receivedBytes(result.length), 1);
        trace(__LINE__, kModifyLabel, kInfo, "SCardControl", &response.getBytes());
    }
    // This has to stay behind the building of the response, which reads the same buffer.
    if (!oldPinOnKeypad) {
        // Nothing of a change that carried the current PIN stays in the
        // reader's buffer.
        std::fill(receiveBuffer_.begin(), receiveBuffer_.end(), 0);
    }
    // The true lets 0x6402 be reported as a new PIN that was not repeated alike.
    return mapPinEntryStatus(response, true);
}

// Polls the reader until one PIN entry ends: true for Enter, false for correction, cancel, the
// reader's own time-out or an empty answer. Other bytes keep the loop going. Each poll overwrites
// receiveBuffer_, so nothing still needed may be left there.
bool PCSCCardReader::waitForKeyPressed(const std::string& label)
{
    // The limit runs anew for each call, so each entry of a PIN change has the full time. A steady
    // clock keeps changes to the system time from shortening or stretching it.
    const auto deadline = std::chrono::steady_clock::now() + keyWaitLimit_;
    for (;;) {
        const ControlResult result =
            scardControl(label, featureCode(GetKeyPressed), ByteArray(), kReceiveCapacity);
        // No answer is required here, because an empty one has its own meaning just below. That
        // test also ensures that the first buffer byte is fresh when it is read.
        checkControlResult(result, kKeyLabel, MessageId::SCardControlFailedReturnCode, false);
        if (result.length == 0) {
            return false;
        }
        const unsigned char key = receiveBuffer_[0];
        if (key == kKeyEnter) {
            return true;
        }
        if (key == kKeyCorrection || key == kKeyCancel || key == kKeyTimeout) {
            return false;
        }
        // A reader that never reports a key would hold the run for ever.
        if (std::chrono::steady_clock::now() >= deadline) {
            trace(__LINE__, kKeyLabel, kError, formatMessage(MessageId::CardReaderTimeout));
            raise<TimeoutException>(kSource, MessageId::CardReaderTimeout);
        }
        std::this_thread::sleep_for(kKeyPollInterval);
    }
}

// Raises the same transmission error for a failed call and for a missing answer; the trace tells
// them apart. Callers that can go on without bytes, such as after a start call, pass false for
// answerRequired.
void PCSCCardReader::checkControlResult(const ControlResult& result, const char* label,
                                        MessageId failed, bool answerRequired,
                                        SourceLine where) const
{
    if (result.returnCode != 0) {
        traceControlFailure(where.line(), label, failed, result.returnCode);
        raiseTransmissionFailed(where);
    }
    // Reached only with a return code of 0, so the call itself succeeded and just the bytes are
    // lacking.
    if (answerRequired && result.length == 0) {
        traceControlFailure(where.line(), label, MessageId::SCardControlNoResponseReturnCode,
                            result.returnCode);
        raiseTransmissionFailed(where);
    }
}

void PCSCCardReader::traceControlFailure(int32_t line, const char* function, MessageId message,
                                         int32_t returnCode) const
{
    // The error text comes from the Winscard library; if none is loaded, the failure is still
    // traced with its code and an empty text.
    trace(line, function, kError,
          PcscTrace::text(message, code(returnCode),
                          winscardLib_ ? winscardLib_->getErrorText(returnCode) : std::string()));
}

} // namespace SecurityApi
