#pragma once

#include "Common/ByteArray.h"
#include "Common/CardResponse.h"

#include <string>

// The one rule by which every card reader writes commands and answers to its
// trace. PIN commands (VERIFY, CHANGE REFERENCE DATA, RESET RETRY COUNTER,
// the terminal's keypad verification and modification), commands held in
// sensitive byte arrays and DES INTERNAL AUTHENTICATE show their header and
// data length only. Answers to GET CHALLENGE (message-key material), PSO
// DECIPHER (a deciphered key) and DES INTERNAL AUTHENTICATE show their
// length and status word only. Everything else is written in hexadecimal.
namespace SecurityApi::CardApduTrace {

std::string describeCommand(const ByteArray& command);
std::string describeResponse(const ByteArray& command, const CardResponse& response);

// Whether the data of the command, or of its answer, stays out of traces.
bool hidesCommandData(const ByteArray& command);
bool hidesResponseData(const ByteArray& command);

} // namespace SecurityApi::CardApduTrace
