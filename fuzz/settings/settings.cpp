// The settings files: the user's own file is read at every start and
// rewritten by the program. Reading never fails, and what the program writes
// reads back as the same keys and values, written the same way again.

#include "platform/SettingsDocument.h"

#include "support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool sameKeys(const Platform::SettingsList<Platform::SettingsKeyEntry>& left,
              const Platform::SettingsList<Platform::SettingsKeyEntry>& right)
{
    if (left.size() != right.size()) {
        return false;
    }
    for (size_t k = 0; k < left.size(); ++k) {
        const auto& a = left[k];
        const auto& b = right[k];
        if (a.path != b.path || a.values.size() != b.values.size()) {
            return false;
        }
        for (size_t v = 0; v < a.values.size(); ++v) {
            if (a.values[v].name != b.values[v].name || a.values[v].type != b.values[v].type ||
                a.values[v].data != b.values[v].data) {
                return false;
            }
        }
    }
    return true;
}

Platform::SettingsDocument parse(std::string_view text)
{
    try {
        return Platform::SettingsDocument::parse(text);
    } catch (...) {
        ZsFuzz::fail("a settings file is read whatever it holds");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Platform::SettingsDocument read =
        parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const Platform::SettingsBytes written = read.serialize();
    const Platform::SettingsDocument reread = parse(written);
    ZsFuzz::check(sameKeys(read.keys(), reread.keys()),
                  "a written settings file reads back as the same keys and values");
    ZsFuzz::check(reread.serialize() == written,
                  "a written settings file is written the same again");
    return 0;
}
