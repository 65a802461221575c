#pragma once

#include "platform/FileReplacement.h"

#include <string>
#include <string_view>

// The user's own folders and whole-file access for the settings store and the
// desktop stand-ins (certificate store, print files).
namespace Platform {

// The value of an environment variable; empty when it is not set.
std::string environmentValue(const char* name);

// $HOME, else the home folder of the user's account; empty when there is
// none.
std::string homeFolder();

// $XDG_CONFIG_HOME, else ~/.config; empty when there is no home folder.
std::string userConfigFolder();

// $XDG_DATA_HOME, else ~/.local/share; empty when there is no home folder.
std::string userDataFolder();

// The folder a path lies in: "." for a bare name, "/" for one in the root.
std::string parentFolder(const std::string& path);

// Creates the folder and the folders above it; new ones get mode 0700.
bool makeFolders(const std::string& folder);

// The whole content of a regular file; false when it is missing, no regular
// file or unreadable, with errno telling why (EISDIR for a folder, EINVAL for
// other files that are not regular). Opening does not wait, so a FIFO at the
// path is refused rather than blocking. When a read fails midway, content
// holds what was read before. `Bytes` is std::string, or SettingsBytes
// (platform/SettingsBuffer.h) for a file that may hold secrets: its memory
// is wiped as it grows and goes, and so is the block the file is read by.
template <class Bytes> bool readWholeFile(const std::string& path, Bytes& content);

// Replaces the file at the path by the bytes in one FileReplacement: the
// file gets the given mode; links, owner and failures as there.
FileReplaceResult replaceFile(const std::string& path, std::string_view bytes, unsigned mode);

} // namespace Platform
