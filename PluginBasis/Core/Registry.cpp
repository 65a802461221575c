#include "Core/Registry.h"

#include "UnicodeWrapper.h"
#include "platform/TextConversion.h"

#include <openssl/crypto.h>

namespace ZeroradaRudazazUdozar {

namespace {

// Reads the string value into `text` (the characters up to the first NUL)
// and hands it to `use`; false when the key or the value is missing,
// unreadable or not a plain string.
template <class Use>
bool withRegistryString(Platform::SettingsHive root, const std::string& subKey,
                        const std::string& valueName, Use&& use)
{
    const std::u16string wideSubKey = Platform::utf8ToUtf16(subKey);
    const std::u16string wideName = Platform::utf8ToUtf16(valueName);
    Platform::SettingsKey key;
    if (UnicodeWrapper::regOpenKeyEx(root, wideSubKey, 0, Platform::SettingsKeyQueryValue, key) !=
        Platform::SettingsSuccess) {
        return false;
    }
    uint32_t type = 0;
    uint32_t size = 0;
    if (UnicodeWrapper::regQueryValueEx(key, wideName, &type, nullptr, &size) !=
        Platform::SettingsSuccess) {
        return false;
    }
    // As many UTF-16 characters as the value has bytes: room enough even if
    // the value grew a little between the two calls. In the store's wiped
    // storage, as the value may be a secret.
    Platform::SettingsList<char16_t> buffer(size);
    size = static_cast<uint32_t>(buffer.size() * sizeof(char16_t));
    if (UnicodeWrapper::regQueryValueEx(key, wideName, &type, buffer.data(), &size) !=
            Platform::SettingsSuccess ||
        type != Platform::SettingsTypeString) {
        return false;
    }
    std::u16string_view text(buffer.data(), size / sizeof(char16_t));
    use(text.substr(0, text.find(u'\0')));
    return true;
}

} // namespace

std::string readRegistryString(Platform::SettingsHive root, const std::string& subKey,
                               const std::string& valueName, const std::string& defaultValue)
{
    std::string value;
    if (!withRegistryString(root, subKey, valueName, [&](std::u16string_view text) {
            value = Platform::utf16ToUtf8(text);
        })) {
        return defaultValue;
    }
    return value;
}

SecurityApi::ByteArray readRegistrySecret(Platform::SettingsHive root, const std::string& subKey,
                                          const std::string& valueName)
{
    SecurityApi::ByteArray secret;
    secret.setSensitive();
    withRegistryString(root, subKey, valueName, [&](std::u16string_view text) {
        std::string utf8 = Platform::utf16ToUtf8Unmoved(text);
        secret = SecurityApi::ByteArray(utf8.data(), static_cast<uint32_t>(utf8.size()), true);
        OPENSSL_cleanse(utf8.data(), utf8.capacity());
    });
    return secret;
}

int32_t writeRegistryString(Platform::SettingsHive root, const std::string& subKey,
                            const std::string& valueName, const std::string& value)
{
    const std::u16string wideValue = Platform::utf8ToUtf16(value);
    Platform::SettingsKey key;
    const int32_t created = UnicodeWrapper::regCreateKeyEx(
        root, Platform::utf8ToUtf16(subKey), 0, Platform::SettingsKeyAllAccess, key, nullptr);
    if (created != Platform::SettingsSuccess) {
        return created;
    }
    return UnicodeWrapper::regSetValueEx(
        key, Platform::utf8ToUtf16(valueName), Platform::SettingsTypeString, wideValue.data(),
        static_cast<uint32_t>(wideValue.size() * sizeof(char16_t)));
}

} // namespace ZeroradaRudazazUdozar
