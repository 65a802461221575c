#pragma once

#include "support/CardReaderRig.h"

#include <string>
#include <vector>

namespace ZsTest {

// Whether `secret` (bytes as hexadecimal, upper case) shows in a trace line,
// with the line's blanks and letter case ignored.
bool traceShows(const std::vector<std::string>& lines, const std::string& secret);
// Whether any four bytes in a row of `hexBytes` show in a trace line.
bool showsAnyPart(const std::vector<std::string>& lines, const std::string& hexBytes);

// Sends a table of card commands whose data or answer the trace hides
// (PIN commands, DES INTERNAL AUTHENTICATE, a sensitive command, GET
// CHALLENGE, PSO DECIPHER) through the rig's reader to a card whose answers
// carry marker bytes, and checks that the rig's trace shows the headers and
// status words, none of the hidden bytes, and that answers carrying key
// material come back sensitive. A plain command shows in full.
void expectCardCommandTracesHideSecrets(CardReaderRig& rig);

} // namespace ZsTest
