#pragma once

#include <cstdint>
#include <string>

namespace SecurityApi {

// The explanation of a card status word, in the current message language.
std::string getStatusWordText(uint16_t statusWord);

} // namespace SecurityApi
