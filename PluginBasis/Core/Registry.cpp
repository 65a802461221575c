#include "Core/Registry.h"

#include "UnicodeWrapper.h"
#include "platform/TextConversion.h"

#include <vector>

namespace ZeroradaRudazazUdozar {

std::string readRegistryString(Platform::SettingsHive root, const std::string& subKey,
                               const std::string& valueName, const std::string& defaultValue)
{
    const std::u16string wideSubKey = Platform::utf8ToUtf16(subKey);
    const std::u16string wideName = Platform::utf8ToUtf16(valueName);
    Platform::SettingsKey key;
    if (UnicodeWrapper::regOpenKeyEx(root, wideSubKey, 0, Platform::SettingsKeyQueryValue, key) !=
        Platform::SettingsSuccess) {
        return defaultValue;
    }
    uint32_t type = 0;
    uint32_t size = 0;
    if (UnicodeWrapper::regQueryValueEx(key, wideName, &type, nullptr, &size) !=
        Platform::SettingsSuccess) {
        return defaultValue;
    }
    // As many UTF-16 characters as the value has bytes: room enough even if
    // the value grew a little between the two calls.
    std::vector<char16_t> buffer(size);
    size = static_cast<uint32_t>(buffer.size() * sizeof(char16_t));
    if (UnicodeWrapper::regQueryValueEx(key, wideName, &type, buffer.data(), &size) !=
            Platform::SettingsSuccess ||
        type != Platform::SettingsTypeString) {
        return defaultValue;
    }
    std::u16string_view text(buffer.data(), size / sizeof(char16_t));
    text = text.substr(0, text.find(u'\0'));
    return Platform::utf16ToUtf8(text);
}

void writeRegistryString(Platform::SettingsHive root, const std::string& subKey,
                         const std::string& valueName, const std::string& value)
{
    const std::u16string wideValue = Platform::utf8ToUtf16(value);
    Platform::SettingsKey key;
    if (UnicodeWrapper::regCreateKeyEx(root, Platform::utf8ToUtf16(subKey), 0,
                                       Platform::SettingsKeyAllAccess, key,
                                       nullptr) != Platform::SettingsSuccess) {
        return;
    }
    UnicodeWrapper::regSetValueEx(key, Platform::utf8ToUtf16(valueName),
                                  Platform::SettingsTypeString, wideValue.data(),
                                  static_cast<uint32_t>(wideValue.size() * sizeof(char16_t)));
}

} // namespace ZeroradaRudazazUdozar
