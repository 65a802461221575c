#pragma once

#include <cstdint>
#include <string>

namespace SecurityApi {

// The English explanation of a card or terminal status word (SW1 SW2), as
// "RetCode:[6982] : " followed by the ISO/IEC 7816-4 text of SW1 and, where
// SW1 has a table, the text for SW2. SW1 6F carries the return codes of
// Secoder readers and TAN card applications. Never fails.
std::string getStatusWordText(uint16_t statusWord);

// True when the status word says the class byte is not supported (SW1 6E).
bool isClassNotSupportedStatus(uint16_t statusWord) noexcept;

} // namespace SecurityApi
