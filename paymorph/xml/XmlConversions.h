#pragma once

#include "base/PaymorphString.h"

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>

namespace Paymorph {

// The parser's 16-bit text up to its zero character as ISO-8859-1, one byte
// per character (a null text is empty). A character above U+00FF raises
// EncodingException "Error converting data. Unsupported non-ISO-8859-1
// character found."; nothing of the partial result is kept.
PaymorphString toLatin1(const XMLCh* text);
// The same for `length` characters (character data of a SAX event).
PaymorphString toLatin1(const XMLCh* text, size_t length);

} // namespace Paymorph
