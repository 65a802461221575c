#include "xml/XmlConversions.h"

#include "base/EncodingException.h"

namespace Paymorph {

PaymorphString toLatin1(const XMLCh* text)
{
    size_t length = 0;
    if (text != nullptr) {
        while (text[length] != 0) {
            ++length;
        }
    }
    return toLatin1(text, length);
}

PaymorphString toLatin1(const XMLCh* text, size_t length)
{
    PaymorphString result;
    if (text == nullptr || length == 0) {
        return result;
    }
    result.resize(static_cast<int32_t>(length));
    char* out = const_cast<char*>(result.c_str());
    for (size_t i = 0; i < length; ++i) {
        if (text[i] > 0xFF) {
            throw EncodingException(
                "Error converting data. Unsupported non-ISO-8859-1 character found.");
        }
        out[i] = static_cast<char>(text[i]);
    }
    return result;
}

} // namespace Paymorph
