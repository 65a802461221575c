// The text converters between UTF-16 (what Xerces and the Windows-style
// interfaces hand out) and UTF-8 (what documents, traces and the browser
// get). The input is read both as UTF-16 units (little-endian byte pairs)
// and as bytes. Every converter writes well-formed UTF-8; the two UTF-16
// converters agree on well-formed UTF-16; well-formed text survives the
// round trip unchanged.

#include "Signing/XmlStringUtils.h"
#include "platform/TextConversion.h"

#include "support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool isLeadSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isTrailSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// True when every surrogate is part of a pair.
bool isWellFormedUtf16(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (isLeadSurrogate(text[i]) && i + 1 < text.size() && isTrailSurrogate(text[i + 1])) {
            ++i;
        } else if (isLeadSurrogate(text[i]) || isTrailSurrogate(text[i])) {
            return false;
        }
    }
    return true;
}

// Well-formed UTF-8 after the table of well-formed byte sequences of the
// Unicode standard: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool isWellFormedUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::u16string unitsOf(std::string_view bytes)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return units;
}

void checkFromUtf16(std::u16string_view units)
{
    const std::string platform = Platform::utf16ToUtf8(units);
    ZsFuzz::check(isWellFormedUtf8(platform), "UTF-16 converts to well-formed UTF-8");
    if (!isWellFormedUtf16(units)) {
        return;
    }
    ZsFuzz::check(Platform::utf8ToUtf16(platform) == units,
                  "well-formed UTF-16 survives the way through UTF-8");
    const Paymorph::PaymorphString xml = ZeroradaRudazazUdozar::XmlStringUtils::utf16ToUtf8(
        reinterpret_cast<const XMLCh*>(units.data()), units.size());
    ZsFuzz::check(isWellFormedUtf8(xml.view()),
                  "UTF-16 from the XML reader converts to well-formed UTF-8");
    ZsFuzz::check(xml.view() == platform, "both UTF-16 converters give the same UTF-8");
}

void checkFromBytes(std::string_view bytes)
{
    ZsFuzz::check(Platform::isValidUtf8(bytes) == isWellFormedUtf8(bytes),
                  "the UTF-8 check accepts exactly the well-formed byte sequences");
    const std::string again = Platform::utf16ToUtf8(Platform::utf8ToUtf16(bytes));
    ZsFuzz::check(isWellFormedUtf8(again), "any bytes read as UTF-8 give well-formed UTF-8");
    if (isWellFormedUtf8(bytes)) {
        ZsFuzz::check(again == bytes, "well-formed UTF-8 survives the way through UTF-16");
    }
    ZsFuzz::check(isWellFormedUtf8(Platform::ansiToUtf8(bytes)),
                  "Windows-1252 converts to well-formed UTF-8");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkFromUtf16(unitsOf(bytes));
    checkFromBytes(bytes);
    return 0;
}
