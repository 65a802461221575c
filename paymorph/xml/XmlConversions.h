#pragma once

#include "base/PaymorphString.h"

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Paymorph {

// The parser's 16-bit text up to its zero character as ISO-8859-1, one byte
// per character (a null text is empty). A character above U+00FF raises
// EncodingException "Error converting data. Unsupported non-ISO-8859-1
// character found."; nothing of the partial result is kept.
PaymorphString toLatin1(const XMLCh* text);
// The same for `length` characters (character data of a SAX event). A length
// beyond what a PaymorphString can hold (above INT32_MAX) raises
// OutOfMemoryException.
PaymorphString toLatin1(const XMLCh* text, size_t length);

// Like toLatin1, but a character above U+00FF is written as its UTF-8 bytes
// instead of failing; surrogate halves are written one by one. Only for
// texts that must never fail, such as the parser's own error messages.
PaymorphString toLatin1Lenient(const XMLCh* text);

// Every byte widened to one 16-bit character (ISO-8859-1 maps one to one onto
// the first 256 Unicode characters); the result ends with a zero character.
// Allocation failure raises OutOfMemoryException.
std::basic_string<XMLCh> toXmlString(const char* bytes, int32_t length);

// Writes the UTF-8 bytes of the code point (0 to 4 of them) to `out` and
// returns their number; a negative value writes nothing.
int encodeUtf8(int32_t codePoint, char* out) noexcept;

} // namespace Paymorph
