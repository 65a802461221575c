#pragma once

#include "platform/Settings.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// The string value of the key below the hive, or the default when the key or
// the value is missing, unreadable or not of the plain string type. Texts
// are UTF-8; the store holds UTF-16.
std::string readRegistryString(Platform::SettingsHive root, const std::string& subKey,
                               const std::string& valueName, const std::string& defaultValue);

// Stores the text as a string value (without a terminating NUL), creating
// the key when needed. Failures are silent, as the settings are a
// convenience: the run goes on without them.
void writeRegistryString(Platform::SettingsHive root, const std::string& subKey,
                         const std::string& valueName, const std::string& value);

} // namespace ZeroradaRudazazUdozar
