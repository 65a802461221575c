// Tag-length-value card data objects, as cards, readers and key files hand
// them over. The first input byte chooses the tag width asked for (0 to 2),
// the tag bytes follow, the rest is the data. Data is either refused with a
// ContentException or cut into non-empty elements of the wanted tag, each of
// which, wrapped again, reads back as itself.

#include "CardCommon/TlvParserAndGenerator.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Values/ByteArray.h"

#include "support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using SecurityApi::ByteArray;
using SecurityApi::TlvParserAndGenerator;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const uint32_t width = data[0] % 3;
    if (size < 1 + width) {
        return 0;
    }
    const ByteArray tag(data + 1, width);
    const ByteArray body(data + 1 + width, static_cast<uint32_t>(size - 1 - width));
    SecurityApi::TlvElementList found;
    const auto failure = ZsFuzz::ownFailureOf(
        "parsing TLV data", [&] { found = TlvParserAndGenerator::findAll(body, tag); });
    if (failure) {
        ZsFuzz::check(failure->is(SecurityApi::ContentException::Name),
                      "TLV data is refused only with a ContentException");
        return 0;
    }
    for (const auto& element : found) {
        ZsFuzz::check(!element.getValue().empty(), "no empty element is returned");
        ZsFuzz::check(tag.empty() || element.getTag() == tag, "only wanted tags are returned");
        ByteArray wrapped = element.getValue();
        TlvParserAndGenerator::encapsulate(wrapped, element.getTag());
        const auto again = TlvParserAndGenerator::findAll(wrapped, element.getTag());
        ZsFuzz::check(again.size() == 1 && again[0].getValue() == element.getValue(),
                      "a wrapped element reads back as itself");
    }
    return 0;
}
