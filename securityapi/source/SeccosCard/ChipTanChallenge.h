#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The chipTAN challenge a TAN generator reads: an LC byte, the start code
// element, up to three data elements and a control byte (Luhn check digit,
// XOR check digit), in the format of HHD 1.1 to 1.4. Built as hexadecimal
// text, turned into bytes at the end. Texts are code page 1252.
namespace SecurityApi::ChipTanChallenge {

// "1.1" to "1.4" as 1 to 4; any other text is no version.
std::optional<int> parseHhdVersion(std::string_view text);

// The challenge of the version from the start code and the display data
// (versions 1 to 3 use the start code and display data 1 and 2). Any other
// version gives no bytes. SimpleException for a character the generator
// cannot show or a text longer than its limit.
ByteArray build(int version, const std::string& startCode, const std::string& displayData1,
                const std::string& displayData2, const std::string& displayData3);

// The text in the generator's 7-bit characters; SimpleException when a
// character cannot be shown.
std::string toHhdCharacters(const std::string& text);

// One element of HHD 1.1 to 1.3 in hexadecimal: nothing for an empty text,
// digits packed with the F filler of the version, other texts as bytes.
std::string encodeElement(const std::string& text, size_t limit, int version);
// One element of HHD 1.4; a start code carries the control byte text
// ("01"), data elements an empty one.
std::string encodeElement14(const std::string& text, size_t limit, const std::string& controlByte);

// The check digits over hexadecimal digit texts.
int luhnCheckDigit(std::string_view hexDigits, int version);
int xorCheckDigit(std::string_view hexDigits);

// Upper-case hexadecimal text of the number, "0" for zero; the byte form
// has a 0 in front when the number of digits is odd.
std::string toHexDigits(uint32_t value);
std::string toHexByteDigits(uint32_t value);

} // namespace SecurityApi::ChipTanChallenge
