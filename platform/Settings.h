#pragma once

#include "platform/SettingsBuffer.h"

#include <cstdint>
#include <string>
#include <string_view>

// The settings store, in place of the Windows registry: keys, string values
// and the registry functions' status codes, over two files.
//
// - Current user: $ZANTREL_SIGN_USER_SETTINGS when set, else
//   $XDG_CONFIG_HOME/zantrel-sign/settings (XDG_CONFIG_HOME defaults to
//   ~/.config). The program writes it: it is replaced as a whole (written to
//   a new file of mode 0600 beside it, then renamed over it), and concurrent
//   writers take turns on a lock of its folder, so no update is lost. A call
//   that changes nothing it holds (a key that is there, a value set to what
//   it is) leaves the file untouched, comments included.
// - Local machine: $ZANTREL_SIGN_MACHINE_SETTINGS when set, else
//   /etc/zantrel-sign/settings. The program only reads it; asking for write
//   access there gives SettingsAccessDenied, as for a user without rights.
//
// The file format is described in platform/SettingsDocument.h. A missing or
// unreadable file reads as an empty one; changing a user's file that is there
// but cannot be read fails (SettingsAccessDenied when permissions forbid it)
// and leaves the file as it is. Every call reads the file afresh,
// so an open key sees the values as they are now.
namespace Platform {

enum class SettingsHive { CurrentUser, LocalMachine };

// Status codes (the Windows error numbers the registry functions return).
inline constexpr int32_t SettingsSuccess = 0;
inline constexpr int32_t SettingsNotFound = 2;
inline constexpr int32_t SettingsPathNotFound = 3;
inline constexpr int32_t SettingsAccessDenied = 5;
inline constexpr int32_t SettingsInvalidHandle = 6;
inline constexpr int32_t SettingsWriteFault = 29;
inline constexpr int32_t SettingsInvalidParameter = 87;
inline constexpr int32_t SettingsMoreData = 234;

// Value types.
inline constexpr uint32_t SettingsTypeNone = 0;
inline constexpr uint32_t SettingsTypeString = 1;
inline constexpr uint32_t SettingsTypeExpandString = 2;
inline constexpr uint32_t SettingsTypeBinary = 3;
inline constexpr uint32_t SettingsTypeDword = 4;
inline constexpr uint32_t SettingsTypeMultiString = 7;

// Access rights of an open key.
inline constexpr uint32_t SettingsKeyQueryValue = 0x0001;
inline constexpr uint32_t SettingsKeySetValue = 0x0002;
inline constexpr uint32_t SettingsKeyCreateSubKey = 0x0004;
inline constexpr uint32_t SettingsKeyRead = 0x20019;
inline constexpr uint32_t SettingsKeyWrite = 0x20006;
inline constexpr uint32_t SettingsKeyAllAccess = 0xF003F;

// Dispositions of createSettingsKey.
inline constexpr uint32_t SettingsCreatedNewKey = 1;
inline constexpr uint32_t SettingsOpenedExistingKey = 2;

// An open key: which hive, which path, which rights. Holds no resource, so
// closing is dropping it.
class SettingsKey {
public:
    SettingsKey() = default;

    bool isOpen() const noexcept { return open_; }
    SettingsHive hive() const noexcept { return hive_; }
    const std::u16string& path() const noexcept { return path_; }
    uint32_t access() const noexcept { return access_; }

private:
    friend class SettingsStore;
    SettingsKey(SettingsHive hive, std::u16string path, uint32_t access)
        : open_(true), hive_(hive), path_(std::move(path)), access_(access)
    {
    }

    bool open_ = false;
    SettingsHive hive_ = SettingsHive::CurrentUser;
    std::u16string path_;
    uint32_t access_ = 0;
};

// Opens an existing key (subKey relative to the hive; names separated by
// '\'). SettingsNotFound when it does not exist.
int32_t openSettingsKey(SettingsHive root, std::u16string_view subKey, uint32_t access,
                        SettingsKey& result);

// Opens the key, creating it and the keys above it when missing. The
// disposition (may be null) tells which happened.
int32_t createSettingsKey(SettingsHive root, std::u16string_view subKey, uint32_t access,
                          SettingsKey& result, uint32_t* disposition);

// RegQueryValueEx: without a data buffer only the type and the size of the
// data in bytes are given; with one, SettingsMoreData and the needed size
// when it is too small. Text values come as UTF-16 exactly as they were set.
int32_t querySettingsValue(const SettingsKey& key, std::u16string_view valueName, uint32_t* type,
                           void* data, uint32_t* dataSize);

// RegSetValueEx: stores the bytes as the value's data.
int32_t setSettingsValue(const SettingsKey& key, std::u16string_view valueName, uint32_t type,
                         const void* data, uint32_t dataSize);

// The file that holds the hive; empty when no location can be found (no
// home folder).
std::string settingsFilePath(SettingsHive hive);

// The whole settings file at the path, read into wiped storage; false when
// it is there but cannot be read (errno tells why). A missing file reads as
// empty.
bool readSettingsFile(const std::string& path, SettingsBytes& text);

} // namespace Platform
