// The DbSign card's transport-PIN source as the machine-wide setting holds
// it: four decimal positions, a colon, the text. A value either parses, and
// then every position lies inside the text and the PIN has four bytes from
// '0' on, or it is refused without a source.

#include "DbSignCard/DbSignTransportPinSource.h"

#include "support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace SecurityApi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const auto source = DbSignTransportPinSource::parse(value);
    if (!source) {
        return 0;
    }
    ZsFuzz::check(source->isConfigured(), "a parsed source is configured");
    const ByteArray pin = source->transportPin();
    ZsFuzz::check(pin.size() == DbSignTransportPinSource::kPositions, "the PIN has four bytes");
    ZsFuzz::check(pin.isSensitive(), "the PIN is sensitive");
    for (uint32_t i = 0; i < pin.size(); ++i) {
        ZsFuzz::check(pin.at(i) >= '0' && pin.at(i) <= '0' + 15, "each byte is 30 to 3F");
    }
    return 0;
}
