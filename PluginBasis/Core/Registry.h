#pragma once

#include "Common/Values/ByteArray.h"
#include "platform/Settings.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The string value of the key below the hive, or the default when the key or
// the value is missing, unreadable or not of the plain string type. Texts
// are UTF-8; the store holds UTF-16.
std::string readRegistryString(Platform::SettingsHive root, const std::string& subKey,
                               const std::string& valueName, const std::string& defaultValue);

// The string value as readRegistryString finds it, as UTF-8 bytes in a
// sensitive array; empty where readRegistryString gives its default. For
// the deployment's secrets: the value is held in wiped storage only, from
// the store's UTF-16 to the bytes returned.
SecurityApi::ByteArray readRegistrySecret(Platform::SettingsHive root, const std::string& subKey,
                                          const std::string& valueName);

// Stores the text as a string value (without a terminating NUL), creating
// the key when needed. Returns the store's status (SettingsSuccess); most
// callers go on without the value, as the settings are a convenience.
int32_t writeRegistryString(Platform::SettingsHive root, const std::string& subKey,
                            const std::string& valueName, const std::string& value);

} // namespace ZeroradaRudazazUdozar
