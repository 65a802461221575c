#pragma once

#include "Common/Text/StringTokenizer.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// Small text routines shared by the security library and the plug-in code.
// Texts are byte strings; nothing beyond ASCII is interpreted, every other
// byte passes through unchanged.

// Removes leading and trailing blanks and tabs.
std::string trim(const std::string& text);

// Removes leading '0' characters; "000" becomes empty.
std::string stripLeadingZeros(const std::string& text);

// Puts zeros in front up to `width` characters; ParameterException 496 when
// the text is already longer.
std::string padLeftWithZeros(const std::string& text, uint32_t width);

// Packs `count` characters two per byte (the low four bits of each, the even
// one in the high nibble) into `output`. On entry `size` is the buffer size,
// on return the number of bytes written (count / 2). Fails with size 0 when
// the buffer is missing or too small. Characters are not validated.
bool packBcd(const char* characters, uint32_t count, unsigned char* output, uint32_t& size);

// Packed BCD of a text of even length; ParameterException 38 for an odd
// length, 37 when packing fails.
ByteArray bcdTextToByteArray(const std::string& text);

// True when every byte is '0' to '9'; true for an empty array.
bool isNumeric(const ByteArray& bytes);

// Copy with a-z turned into A-Z.
std::string toUpperCase(const std::string& text);

// Decimal text of a 32-bit value.
std::string intToString(int32_t value);

// The pointer as upper-case hexadecimal digits, zero-padded to the width of
// a pointer, without "0x".
std::string pointerToString(const void* pointer);

} // namespace SecurityApi
