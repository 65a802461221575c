/*
 * Scans the password byte by byte and stops at the first special character, so an empty password
 * fails the rule.
 */
#include "RdhDisk/KeyFilePasswordRule.h"

#include <algorithm>

namespace SecurityApi {

bool KeyFilePasswordRule::hasSpecialCharacter(const ByteArray& password)
{
    const unsigned char* bytes = password.get();
    return std::any_of(bytes, bytes + password.size(), [](unsigned char byte) {
        return kSpecialCharacters.find(static_cast<char>(byte)) != std::string_view::npos;
    });
}

} // namespace SecurityApi
