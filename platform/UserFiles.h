#pragma once

#include <string>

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
// file or unreadable. Opening does not wait, so a FIFO at the path is
// refused rather than blocking. When a read fails midway, content holds what
// was read before.
bool readWholeFile(const std::string& path, std::string& content);

// Writes the bytes to a new hidden file beside the target, with the given
// mode, and renames it over the target, so readers see the old or the new
// file, never a part. The folder is created when missing. On failure no
// temporary file is left behind and errno tells why.
bool replaceFile(const std::string& path, const std::string& bytes, unsigned mode);

} // namespace Platform
