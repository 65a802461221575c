#include "platform/ComBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Class ids come from the settings store as text; a parsed id prints back as
// the same text up to letter case.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    Com::GUID guid;
    if (Com::guidFromString(text, guid)) {
        Com::GUID again;
        if (!Com::guidFromString(Com::guidToString(guid), again) || !(again == guid)) {
            std::abort();
        }
    }
    return 0;
}
