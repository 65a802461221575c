#pragma once

#include "platform/Settings.h"

#include <cstdint>
#include <string_view>

// Removing keys and values of the settings store (platform/Settings.h), as
// unregistering a component needs. Only the current user's file changes; the
// machine's is only read (SettingsAccessDenied).
namespace Platform {

// RegDeleteKey: removes a key that has no keys below it (SettingsAccessDenied
// when it has, as Windows answers). The hive itself cannot be removed; the
// key above stays.
int32_t deleteSettingsKey(SettingsHive root, std::u16string_view subKey);

// RegDeleteTree: removes the key with every key and value below it.
int32_t deleteSettingsTree(SettingsHive root, std::u16string_view subKey);

// RegDeleteValue: removes one value of an open key.
int32_t deleteSettingsValue(const SettingsKey& key, std::u16string_view valueName);

} // namespace Platform
