#pragma once

#include "platform/SettingsBuffer.h"

#include <cstdint>
#include <string>
#include <string_view>

// The text form of one settings file (see platform/Settings.h for where the
// files live and the registry-like functions over them).
//
// Format, UTF-8, one item per line (a CR before the LF is ignored):
//
//     # Zantrel-Sign settings
//     [Software\Quenor\Zantrel-Sign]
//     TraceFile=/home/anna/zantrel-trace.txt
//     CardReaderMode = SHARED
//     Template:2=%HOME%25/keys
//     Blob:3=%01%02%FF
//
// - Blank lines and lines whose first non-blank character is '#' or ';' are
//   comments. They are not kept when the program rewrites the file.
// - "[path]" starts a key; the path is made of names separated by '\'. Empty
//   names are dropped, and names compare without regard to ASCII letter case.
//   A key without values is kept: it exists once it has been created.
// - "name=value" is a string value (type 1) of the key above it;
//   "name:type=value" gives the type in decimal (2 expandable string,
//   3 binary, 4 32-bit number, 7 string list, ...). Value names compare
//   without regard to ASCII letter case.
// - Blanks and tabs around the name and around the value are not part of
//   them. Any byte can be written as '%' and two hexadecimal digits; the
//   program writes '%', control characters, '=' and ':' in names, and blanks
//   at either end that way. A '%' not followed by two hexadecimal digits
//   stands for itself.
// - The value of a text type (1, 2, 7) is its text; the registry functions
//   hand it out as UTF-16 (little-endian, as stored by the caller: with or
//   without a terminating NUL). An odd trailing byte of such data is not
//   kept. The value of any other type is its bytes.
// - Lines that fit none of these forms, and values before the first key,
//   are ignored: a damaged file loses only its damaged lines.
//
// A document keeps its values, and hands out the text of the file it
// writes, in wiped storage (platform/SettingsBuffer.h).
namespace Platform {

struct SettingsValue {
    std::u16string name;
    uint32_t type = 0;
    SettingsBytes data; // the bytes the registry functions hand out
};

struct SettingsKeyEntry {
    std::u16string path; // normalised, names joined with '\'
    SettingsList<SettingsValue> values;
};

class SettingsDocument {
public:
    // Never fails: what cannot be read is left out.
    static SettingsDocument parse(std::string_view text);
    SettingsBytes serialize() const;

    // The path with empty names dropped, names joined with a single '\'.
    static std::u16string normalizePath(std::u16string_view path);

    // True when the key, or a key below it, is in the document. The empty
    // path (the hive itself) always exists.
    bool hasKey(std::u16string_view path) const;
    // Adds the key unless it is there; true when it did not exist before
    // (neither itself nor a key below it).
    bool addKey(std::u16string_view path);
    const SettingsValue* findValue(std::u16string_view path, std::u16string_view name) const;
    // Replaces the value of that name, or adds it; adds the key when needed.
    void setValue(std::u16string_view path, std::u16string_view name, uint32_t type,
                  std::string_view data);
    // True when a key lies below the path (not the path itself).
    bool hasKeysBelow(std::u16string_view path) const;
    // Removes the key and every key below it; true when one was there.
    bool removeTree(std::u16string_view path);
    // Removes one value of the key; true when it was there.
    bool removeValue(std::u16string_view path, std::u16string_view name);

    const SettingsList<SettingsKeyEntry>& keys() const { return keys_; }

private:
    SettingsKeyEntry* findKey(std::u16string_view normalizedPath);
    const SettingsKeyEntry* findKey(std::u16string_view normalizedPath) const;
    SettingsKeyEntry& ensureKey(std::u16string_view normalizedPath);

    SettingsList<SettingsKeyEntry> keys_;
};

// True for the types whose data is UTF-16 text.
bool isTextSettingsType(uint32_t type) noexcept;

} // namespace Platform
