#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reading of Windows profile (".ini") files, in place of
// GetPrivateProfileStringA and GetPrivateProfileIntA, with their rules:
// section and key names match without regard to case; blanks around names
// and values are dropped, and so are quotes enclosing a whole value; lines
// end in LF or CR LF; lines starting with ";" are comments; the first of two
// equal keys counts. Every call reads the file afresh; a missing or
// unreadable file reads as an empty one.
namespace Platform {

// GetPrivateProfileStringA with a key: the value, cut to bufferSize - 1
// characters; the default (cut alike) when the section, the key or the file
// is missing. A bufferSize of 0 gives the empty text.
std::string getProfileString(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& defaultValue,
                             uint32_t bufferSize);

// GetPrivateProfileStringA without a key: the keys of the section in file
// order, as they fit into a buffer of bufferSize bytes that holds each key
// followed by a zero byte and one more zero byte at the end. When they do not
// fit, the list is cut there and its last key is cut short. Without the
// section (or the file) the result is the default as the only entry.
std::vector<std::string> getProfileKeys(const std::string& path, const std::string& section,
                                        const std::string& defaultValue, uint32_t bufferSize);

// GetPrivateProfileIntA: the decimal number at the start of the value (an
// optional sign, then digits; 0 without digits), or the default when the key
// is missing or its value empty.
int32_t getProfileInt(const std::string& path, const std::string& section, const std::string& key,
                      int32_t defaultValue);

} // namespace Platform
