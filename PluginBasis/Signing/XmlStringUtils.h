#pragma once

#include "base/PaymorphString.h"

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// Text helpers of the plug-in code's XML reading and writing. Plug-in texts
// kept in PaymorphString values are ISO-8859-1; documents are written as
// UTF-8; Xerces delivers UTF-16.
class XmlStringUtils {
public:
    XmlStringUtils() = delete;

    // Appends the decimal text of the number (line and column numbers).
    static void toString(Paymorph::PaymorphString& out, uint64_t value);
    // Appends a zero-terminated ISO-8859-1 text as UTF-8.
    static void appendUtf8(Paymorph::PaymorphString& out, const char* latin1);
    // Appends an ISO-8859-1 value as UTF-8 with '"', '&', '<' and '>'
    // escaped; the apostrophe is left as it is.
    static void appendEscaped(Paymorph::PaymorphString& out, const Paymorph::PaymorphString& value);
    // Appends a UTF-8 value with the same characters escaped; every other
    // byte passes as it is.
    static void appendEscapedUtf8(Paymorph::PaymorphString& out, std::string_view value);
    // "<name>" + escaped value + "</name>".
    static void appendElement(Paymorph::PaymorphString& out, const char* name,
                              const Paymorph::PaymorphString& value);
    // ' name="' + escaped value + '"'.
    static void appendAttribute(Paymorph::PaymorphString& out, const char* name,
                                const Paymorph::PaymorphString& value);
    // Writes the UTF-8 form of one code point (1 to 4 bytes) and returns
    // its length; a negative value writes nothing.
    static int encodeUtf8(int32_t codePoint, char* out);
    // UTF-16 units to UTF-8: a surrogate pair becomes one four-byte
    // sequence, an unpaired surrogate U+FFFD. A null text gives the empty
    // text.
    static Paymorph::PaymorphString utf16ToUtf8(const XMLCh* text, size_t count);
    // The same for a zero-terminated text.
    static Paymorph::PaymorphString utf16ToUtf8(const XMLCh* text);
    // A zero-terminated UTF-16 text to one byte per unit; a unit above 0xFF
    // raises EncodingException "Error converting data. Unsupported
    // non-ISO-8859-1 character found.".
    static Paymorph::PaymorphString toIso88591(const XMLCh* text);
    // The same without failing: a character above U+00FF (a surrogate pair
    // counting as one) becomes '?'. For texts that must get through whatever
    // they hold, such as the parser's own error messages.
    static Paymorph::PaymorphString toIso88591Lenient(const XMLCh* text);
};

} // namespace ZeroradaRudazazUdozar
