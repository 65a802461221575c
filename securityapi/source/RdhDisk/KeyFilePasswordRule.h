#pragma once

#include "Common/Values/ByteArray.h"

#include <string_view>

namespace SecurityApi {

// The character rule of new key-file passwords, shared by the RDH media and
// the key-file security boxes: a password needs at least one of the
// characters . > < ( ) + - & ? * ; , % : ' \ = and the double quote.
class KeyFilePasswordRule {
public:
    static constexpr std::string_view kSpecialCharacters = ".><()+-&?*;,%:'\\=\"";

    static bool hasSpecialCharacter(const ByteArray& password);
};

} // namespace SecurityApi
