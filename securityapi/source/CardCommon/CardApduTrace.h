#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/CardResponse.h"

#include <string>

// The one rule by which every card reader writes commands, answers and the
// structures it hands to the reader driver to its trace. PIN commands
// (VERIFY, CHANGE REFERENCE DATA, RESET RETRY COUNTER, the terminal's keypad
// verification and modification), commands held in sensitive byte arrays
// and DES INTERNAL AUTHENTICATE show their header and data length only. PIN
// verification and modification structures for a keypad show their own
// header and the header of the command they carry, and so do the tunnel
// commands that carry them. Answers to GET CHALLENGE (message-key
// material), PSO DECIPHER (a deciphered key), DES INTERNAL AUTHENTICATE and
// commands held in sensitive byte arrays that ask for data (carry Le) and
// the Secoder's HHD-UC TAN command (20 76, tunnelled FF 91 06: its answer
// holds the TAN) show their length and status word only. Everything else is written in
// hexadecimal.
namespace SecurityApi::CardApduTrace {

std::string describeCommand(const ByteArray& command);
std::string describeResponse(const ByteArray& command, const CardResponse& response);

// Whether the data of the command, or of its answer, stays out of traces.
bool hidesCommandData(const ByteArray& command);
bool hidesResponseData(const ByteArray& command);

// The bytes of a command that a trace may show: all of them, or a header.
ByteArray visibleCommand(const ByteArray& command);
// The bytes of an answer that a trace may show: all of them, or the status
// word only.
ByteArray visibleResponse(const ByteArray& command, const ByteArray& response);

// What the input of a control call to the reader driver is.
enum class ControlInput {
    TerminalCommand, // a terminal command for the reader itself
    VerifyStructure, // a PIN verification structure around a command
    ModifyStructure, // a PIN modification structure around a command
    Other,           // anything else: shown unless it is sensitive
};
ByteArray visibleControlInput(ControlInput kind, const ByteArray& input);

} // namespace SecurityApi::CardApduTrace
