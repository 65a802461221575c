/*
 * Sends commands to a chip card or to its reader over PC/SC and turns the outcome into a response
 * or an exception. A terminal command travels either inside a card command, when the reader
 * supports the FF91 tunnel, or through a control call. Both paths initialise and connect on
 * demand, trace only what CardApduTrace lets through, and test for a missing card before other
 * errors. Control calls and direct transmissions leave their bytes in one shared receive buffer,
 * so an answer has to be copied out before the next call overwrites it.
 */
#include "PcscReader/PCSCCardReader.h"

#include "CardCommon/CardApduTrace.h"
#include "Common/Exceptions/CardCommandException.h"
#include "Common/Exceptions/CardReaderCommunicationException.h"
#include "Common/Exceptions/InitMediaException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PowerLowException.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Messages/Messages.h"
#include "PcscReader/PcscReaderThreads.h"
#include "PcscReader/PcscTrace.h"

#include <utility>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/PcscReader/PCSCCardReaderCommands"};
constexpr uint16_t kPowerLow = 0xF080;
// The bytes of a secret command that its trace shows when the caller names
// no other count.
constexpr uint32_t kHeaderBytes = 4;

using PcscTrace::code;
using PcscTrace::kError;
using PcscTrace::kInfo;

// Winscard has one code for an empty reader and another for a card taken out after the connection
// was made; both count as no card. The casts bring the constants to the signed 32-bit form in
// which return codes are held here, because values such as 0x8010000C have their top bit set.
bool isNoCard(int32_t rc)
{
    return rc == static_cast<int32_t>(SCARD_E_NO_SMARTCARD) ||
           rc == static_cast<int32_t>(SCARD_W_REMOVED_CARD);
}

[[noreturn]] void raiseCommunication(std::string message, int32_t errorCode,
                                     SourceLine where = SourceLine::current())
{
    throw CardReaderCommunicationException(std::move(message), where.line(), kSource.text(),
                                           errorCode);
}

} // namespace

// Sends the command by whichever path the reader offers and returns only a response that has a
// status word. On the tunnel path 20 12 01 00 goes out as FF 91 02 00: the low nibble of the
// instruction moves to the third byte, whose old value is dropped.
CardResponse PCSCCardReader::sendTerminalCommand(const ByteArray& command,
                                                 const std::string& caller)
{
    CardResponse response;
    if (supportsSCardTransmitFF91()) {
        const ByteArray shown = CardApduTrace::visibleCommand(command);
        trace(__LINE__, "PCSCCardReader::sendTerminalCommand", kInfo,
              PcscTrace::text(MessageId::ConvertSecoderSReader, caller), &shown);
        // The emptiness test has to come first, since the first byte is read right after it. Past
        // this check the command has at least one byte, which the write to bytes[0] below relies
        // on.
        if (command.empty() || command.get()[0] != 0x20) {
            raise<ParameterException>(kSource, MessageId::UnknownTerminalCommandSecoderSReaderDoes);
        }
        // The rewrite works on a copy, because the original command is still needed below to
        // decide on secrecy.
        ByteArray tunnelled(command);
        unsigned char* bytes = tunnelled.get();
        // This step must precede the write of 0x91, which overwrites the instruction byte it
        // reads.
        if (tunnelled.size() > 2) {
            bytes[2] = static_cast<unsigned char>(bytes[1] & 0x0F);
        }
        if (tunnelled.size() > 1) {
            bytes[1] = 0x91;
        }
        bytes[0] = 0xFF;
        // The tunnel moves the instruction byte, by which the trace rule
        // knows a command whose data it hides: such a command stays secret.
        const bool secret = CardApduTrace::hidesCommandData(command);
        // The count is read only when secret is true, so the -1 of the other case has no effect.
        response = sendCardCommand(tunnelled, caller, secret, secret ? kHeaderBytes : -1);
    } else {
        response = sendRawTerminalCommand(1, command, caller);
    }
    // Both paths meet here. An answer too short to hold a status word is refused, so callers can
    // read the status without testing for it.
    if (!response.hasStatusWord()) {
        raise<ParameterException>(kSource, MessageId::ReturnCodeResponseMessageMissing);
    }
    return response;
}

// Sends the command unchanged through the reader's control code for terminal commands. Unlike
// sendTerminalCommand, it can return a response without a status word.
CardResponse PCSCCardReader::sendRawTerminalCommand(unsigned char /*destination*/,
                                                    const ByteArray& command,
                                                    const std::string& caller)
{
    constexpr const char* kFunction = "PCSCCardReader::sendRawTerminalCommand";
    if (!isInitialised()) {
        initializeOnce();
    }
    if (cardHandle_ == 0) {
        connect();
    }
    const ByteArray shown = CardApduTrace::visibleCommand(command);
    trace(__LINE__, kFunction, kInfo, formatMessageText("SCardControl (%s): ", {caller}), &shown);
    // A feature code of 0 means the reader does not offer the feature, so the command is refused
    // before any control call.
    const uint32_t controlCode = featureCode(MctReaderDirect);
    if (controlCode == 0) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::DirectCardTerminalCommandsNotSupportedCard));
        raise<NotSupportedException>(kSource,
                                     MessageId::DirectCardTerminalCommandsNotSupportedCard);
    }
    // The result holds just the return code and the length; the bytes stay in receiveBuffer_ until
    // answerOf fetches them below.
    const ControlResult result = scardControl(caller, controlCode, command, kReceiveCapacity);
    const int32_t rc = result.returnCode;
    const std::string errorText = winscardLib_->getErrorText(rc);
    // This test has to stand before the general one, or a missing card would be reported as a
    // communication failure.
    if (isNoCard(rc)) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardTransmitNoChipcardInsertedReturnCode, code(rc),
                              errorText));
        raise<InitMediaException>(kSource, MessageId::SCardTransmitNoChipcardInserted);
    }
    if (rc != 0) {
        const std::string detail =
            PcscTrace::text(MessageId::SCardControlFailedReturnCodeText, code(rc), errorText);
        trace(__LINE__, kFunction, kError, detail);
        raiseCommunication(formatMessage(MessageId::SendingCommandCardReaderFailed,
                                         formatMessage(MessageId::SCardControlFailedReturnCodeText,
                                                       code(rc), errorText)),
                           0);
    }
    const CardResponse response(answerOf(command, result.length), 1);
    // The status word is read only if there is one, since a successful control call may still
    // return too few bytes.
    if (response.hasStatusWord() && response.getStatusWord() == kPowerLow) {
        raise<PowerLowException>(kSource, MessageId::CardReaderPowerSupplyTooLow);
    }
    return response;
}

// Leaves secrecy wholly to the trace rule; the -1 is not read because secret is false.
CardResponse PCSCCardReader::sendCardCommand(const ByteArray& command, const std::string& caller)
{
    return sendCardCommand(command, caller, false, -1);
}

// Transmits one command and returns the card's answer, whatever its status word says: only
// failures of the transmission itself become exceptions. The secret flag and the count affect the
// trace alone, not the bytes sent.
CardResponse PCSCCardReader::sendCardCommand(const ByteArray& command, const std::string& caller,
                                             bool secret, int32_t visibleCount)
{
    constexpr const char* kFunction = "PCSCCardReader::sendCardCommand";
    if (!isInitialised()) {
        initializeOnce();
    }
    if (cardHandle_ == 0) {
        connect();
    }
    // Serves only to pick a name for the trace. A command of fewer than two bytes gives 0, which
    // matches neither name.
    const unsigned char ins = command.size() > 1 ? command.get()[1] : 0;
    ByteArray shown = CardApduTrace::visibleCommand(command);
    // The one trace rule decides which commands keep their data out of the
    // trace: PIN commands, and also a DES INTERNAL AUTHENTICATE, whose data
    // is a half of a message key.
    if (secret || CardApduTrace::hidesCommandData(command)) {
        // A caller's secret shows as many bytes as it says; a command the
        // rule hides shows what the rule leaves visible.
        if (secret) {
            // The limit applies to what the rule has already left visible. A count of 35 shows 35
            // bytes of a 60-byte remainder and all of a 20-byte one; a negative count shows 4.
            const uint32_t visible =
                visibleCount < 0 ? kHeaderBytes : static_cast<uint32_t>(visibleCount);
            shown = shown.subArray(0, std::min(visible, shown.size()));
        }
        const char* name = ins == 0x20 ? "Verify Command" : ins == 0x24 ? "Change Pin Command" : "";
        trace(__LINE__, kFunction, kInfo,
              PcscTrace::text(MessageId::SCardTransmitCommandLengthIncompleteBecausePinIncluded,
                              command.size(), caller, name),
              &shown);
    } else {
        trace(__LINE__, kFunction, kInfo, formatMessageText("SCardTransmit (%s): ", {caller}),
              &shown);
    }
    if (cardHandle_ == 0) {
        connect();
    }
    // A connection without a settled protocol is renewed once. The choice below reads
    // activeProtocol_ afresh, so it sees a protocol set by the reconnect.
    if (activeProtocol_ != SCARD_PROTOCOL_T0 && activeProtocol_ != SCARD_PROTOCOL_T1) {
        reconnectToCard();
    }
    const SCARD_IO_REQUEST* pci = activeProtocol_ == SCARD_PROTOCOL_T0   ? winscardLib_->getT0Pci()
                                  : activeProtocol_ == SCARD_PROTOCOL_T1 ? winscardLib_->getT1Pci()
                                                                         : nullptr;
    if (pci == nullptr) {
        throw CardCommandException(formatMessage(MessageId::UnknownCardProtocol), CardResponse(),
                                   __LINE__, kSource.text());
    }
    int32_t rc = 0;
    ByteArray answer;
    // In shared mode the reader thread does the transmission. An outcome without a return code
    // means it was aborted, so there is no Winscard error to look up and the exception is raised
    // at once.
    if (sharedMode_ && cardReaderThread_) {
        CardReaderThread::Outcome outcome = cardReaderThread_->sCardTransmit(pci, command);
        if (!outcome.returnCode) {
            logDebug("cardReaderThread->sCardTransmit aborted.");
            raiseCommunication(formatMessage(MessageId::TransmissionCommandChipcardFailed), 0);
        }
        rc = *outcome.returnCode;
        answer.moveFrom(outcome.response);
    } else {
        // The length goes in as the buffer's capacity and comes back as the number of bytes
        // received. If the call fails, the answer stays empty and the checks below raise.
        DWORD length = kReceiveCapacity;
        rc = winscardLib_->SCardTransmit(cardHandle_, pci, command.get(), command.size(), nullptr,
                                         receiveBuffer_.data(), &length);
        if (rc == 0) {
            answer = answerOf(command, static_cast<uint32_t>(length));
        }
    }
    const std::string errorText = winscardLib_->getErrorText(rc);
    if (isNoCard(rc)) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardTransmitNoChipcardInsertedReturnCode, code(rc),
                              errorText));
        raise<InitMediaException>(kSource, MessageId::SCardTransmitNoChipcardInserted);
    }
    if (rc != 0) {
        trace(__LINE__, kFunction, kError,
              PcscTrace::text(MessageId::SCardTransmitFailedReturnCode, code(rc), errorText));
        raiseCommunication(formatMessage(MessageId::TransmissionCommandChipcardFailed), 0);
    }
    // A challenge or a deciphered key is message-key material: only the
    // status word goes to the trace.
    const ByteArray shownAnswer = CardApduTrace::visibleResponse(command, answer);
    trace(__LINE__, kFunction, kInfo, PcscTrace::text(MessageId::SCardTransmitResponse),
          &shownAnswer);
    // The caller gets the complete answer; the shortened copy was for the trace only.
    return CardResponse(answer, 0);
}

// Asks Winscard for the reader's present state, connecting first if there is no handle. A connect
// that fails for want of a card is an ordinary "no" here, while other exceptions pass through to
// the caller.
bool PCSCCardReader::isCardPresent()
{
    constexpr const char* kFunction = "PCSCCardReader::isCardPresent";
    if (!isInitialised()) {
        initializeOnce();
    }
    if (cardHandle_ == 0) {
        try {
            connect();
        } catch (const InitMediaException&) {
            return false;
        }
    }
    // The state structure keeps a pointer into this string, so the string has to live until the
    // status call has returned.
    const std::string name = getName();
    SCARD_READERSTATE state{};
    state.szReader = name.c_str();
    // Claiming to know nothing of the state makes the call return at once with the current one, so
    // the infinite time-out does not block.
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    const int32_t rc = winscardLib_->SCardGetStatusChangeA(context_, INFINITE, &state, 1);
    if (rc != 0) {
        trace(__LINE__, kFunction, kInfo,
              PcscTrace::text(MessageId::SCardGetStatusChangeFailedReturnCode, code(rc),
                              winscardLib_->getErrorText(rc)));
        raiseCommunication(formatMessage(MessageId::ReadingStatusPcscSystemFailed), 0);
    }
    const DWORD e = state.dwEventState;
    // Yields the text of a set flag and an empty string otherwise, so a reader whose card is
    // present and in use is traced with " present inuse".
    const auto bit = [e](DWORD mask, const char* text) {
        return std::string((e & mask) ? text : "");
    };
    trace(__LINE__, kFunction, kInfo,
          formatMessageText(
              "SCardGetStatusChange: %s%s%s%s%s%s%s%s%s",
              {bit(SCARD_STATE_IGNORE, " ignore"), bit(SCARD_STATE_UNKNOWN, " unknown"),
               bit(SCARD_STATE_UNAVAILABLE, " unavailable"), bit(SCARD_STATE_EMPTY, " empty"),
               bit(SCARD_STATE_PRESENT, " present"), bit(SCARD_STATE_ATRMATCH, " atrmatch"),
               bit(SCARD_STATE_EXCLUSIVE, " exclusive"), bit(SCARD_STATE_INUSE, " inuse"),
               bit(SCARD_STATE_MUTE, " mute")}));
    if (state.cbAtr > 0) {
        // An ATR has at most 33 bytes under ISO 7816-3; the cap keeps the copy within rgbAtr
        // whatever length is reported.
        const ByteArray atr(state.rgbAtr, static_cast<uint32_t>(std::min<DWORD>(state.cbAtr, 33)));
        trace(__LINE__, kFunction, PcscTrace::kDebug,
              formatMessageText("ATR: %s", {atr.toHexString()}));
    }
    // The absence of the empty flag decides, so a mute card or one in use elsewhere still counts
    // as present.
    return (e & SCARD_STATE_EMPTY) == 0;
}

// Makes one control call and leaves the received bytes in receiveBuffer_. A failing return code is
// traced and handed back, not raised, so each caller has to check it before using the buffer.
PCSCCardReader::ControlResult PCSCCardReader::scardControl(const std::string& label,
                                                           uint32_t controlCode,
                                                           const ByteArray& input,
                                                           uint32_t capacity, int32_t visibleCount)
{
    constexpr const char* kFunction = "PCSCCardReader::scardControl";
    const CardApduTrace::ControlInput kind = controlInputOf(controlCode);
    ByteArray shown = CardApduTrace::visibleControlInput(kind, input);
    // A count of zero or more shortens the trace further than the rule does; a negative one leaves
    // the rule's result as it is.
    if (visibleCount >= 0) {
        shown = shown.subArray(0, std::min(static_cast<uint32_t>(visibleCount), shown.size()));
    }
    trace(__LINE__, kFunction, kInfo,
          PcscTrace::text(MessageId::SCardControlControlCodeInputData, controlCode, label), &shown);
    DWORD returned = 0;
    const int32_t rc = winscardLib_->SCardControl(
        cardHandle_, controlCode, input.empty() ? nullptr : input.get(), input.size(),
        receiveBuffer_.data(), std::min(capacity, kReceiveCapacity), &returned);
    // A failed call counts as zero bytes, so callers do not take leftovers of an earlier answer
    // for a new one.
    const uint32_t length =
        std::min(rc == 0 ? static_cast<uint32_t>(returned) : 0u, kReceiveCapacity);
    const bool terminalCommand = kind == CardApduTrace::ControlInput::TerminalCommand;
    // Only a terminal command is itself the input from which the rule can tell whether the answer
    // is secret. The buffer is not wiped here, because the caller still has to read it.
    const ByteArray received(receiveBuffer_.data(), length,
                             terminalCommand && CardApduTrace::hidesResponseData(input));
    const ByteArray answer =
        terminalCommand ? CardApduTrace::visibleResponse(input, received) : received;
    trace(__LINE__, kFunction, kInfo,
          PcscTrace::text(MessageId::SCardControlReturnCodeResponse, code(rc)), &answer);
    return {rc, length};
}

CardApduTrace::ControlInput PCSCCardReader::controlInputOf(uint32_t controlCode) const
{
    using CardApduTrace::ControlInput;
    // Features the reader lacks also have code 0. Without this test, 0 would match a missing
    // verify feature and be classed as a PIN structure.
    if (controlCode == 0) {
        return ControlInput::Other;
    }
    if (controlCode == featureCode(VerifyPinDirect) || controlCode == featureCode(VerifyPinStart)) {
        return ControlInput::VerifyStructure;
    }
    if (controlCode == featureCode(ModifyPinDirect) || controlCode == featureCode(ModifyPinStart)) {
        return ControlInput::ModifyStructure;
    }
    if (controlCode == featureCode(MctReaderDirect)) {
        return ControlInput::TerminalCommand;
    }
    // The finish and key-polling codes end up here too; they are sent with empty input, so there
    // is nothing to hide.
    return ControlInput::Other;
}

// Copies the answer out of the shared buffer and marks it sensitive if the trace rule hides the
// response to this command. It has to run before the next call that fills the buffer.
ByteArray PCSCCardReader::answerOf(const ByteArray& command, uint32_t length)
{
    const uint32_t received = std::min(length, kReceiveCapacity);
    ByteArray answer(receiveBuffer_.data(), received, CardApduTrace::hidesResponseData(command));
    if (answer.isSensitive()) {
        // Wiping follows the copy and covers just the bytes received, so the returned array
        // becomes the holder of the secret answer.
        wipeMemory(receiveBuffer_.data(), received);
    }
    return answer;
}

} // namespace SecurityApi
