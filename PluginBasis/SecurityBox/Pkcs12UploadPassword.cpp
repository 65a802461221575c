/*
 * Reads the deployment's fixed password part from its hex setting and joins it with the key file's
 * password and the caller's bytes. parsePart reports any malformed text as an empty array, which
 * readFixedPart turns into an exception; make only concatenates and checks no lengths.
 */
#include "SecurityBox/Pkcs12UploadPassword.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Core/Registry.h"
#include "Core/RegistryHolder.h"

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SecurityBox/Pkcs12UploadPassword"};

// Takes both letter cases; -1 marks a character that is no hex digit.
int hexValue(char digit) noexcept
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// The 16 bytes of the text, or an empty array when it is not 32 hex digits
// of bytes below 128.
SecurityApi::ByteArray parsePart(std::string_view text)
{
    SecurityApi::ByteArray part(Pkcs12UploadPassword::PartLength, 0);
    part.setSensitive();
    // Checked before the loop, which reads 32 characters without looking at the length again.
    if (text.size() != 2 * Pkcs12UploadPassword::PartLength) {
        return SecurityApi::ByteArray();
    }
    for (uint32_t i = 0; i < Pkcs12UploadPassword::PartLength; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        // A high digit above 7 means a byte of 128 or more: "7F" gives 7 * 16 + 15 = 127 and
        // passes, "80" is refused.
        if (high < 0 || low < 0 || high > 7) {
            return SecurityApi::ByteArray();
        }
        part.at(i) = static_cast<unsigned char>(high * 16 + low);
    }
    return part;
}

} // namespace

SecurityApi::ByteArray Pkcs12UploadPassword::readFixedPart()
{
    const SecurityApi::ByteArray text = readRegistrySecret(
        Platform::SettingsHive::LocalMachine, std::string(RegistryHolder::ProductKey), PartSetting);
    SecurityApi::ByteArray part =
        parsePart(std::string_view(reinterpret_cast<const char*>(text.get()), text.size()));
    // A valid part has 16 bytes, so empty can only mean a refused text.
    if (part.empty()) {
        SecurityApi::raise<SecurityApi::SecurityFileException>(
            kSource,
            "The machine-wide setting Pkcs12UploadPasswordPart is missing or not 32 hex digits of bytes below 80.");
    }
    return part;
}

SecurityApi::ByteArray Pkcs12UploadPassword::make(const SecurityApi::ByteArray& password,
                                                  const SecurityApi::ByteArray& fixedPart,
                                                  const SecurityApi::ByteArray& callerBytes)
{
    SecurityApi::ByteArray whole;
    // Marked before the first append, so the password never enters an unmarked array.
    whole.setSensitive();
    whole.append(password);
    whole.append(fixedPart);
    whole.append(callerBytes);
    return whole;
}

} // namespace ZeroradaRudazazUdozar
