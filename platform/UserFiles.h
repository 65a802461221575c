#pragma once

#include <string>

// The user's own folders and whole-file access for the desktop stand-ins
// (certificate store, print files).
namespace Platform {

// $XDG_DATA_HOME, else ~/.local/share; empty when there is no home folder.
std::string userDataFolder();

// Creates the folder and the folders above it; new ones get mode 0700.
bool makeFolders(const std::string& folder);

// The whole content of a regular file; false when it is missing, no regular
// file or unreadable.
bool readWholeFile(const std::string& path, std::string& content);

// Writes the bytes to a new file beside the target and renames it over the
// target, so readers see the old or the new file, never a part. The folder
// is created when missing.
bool replaceFile(const std::string& path, const std::string& bytes, unsigned mode);

} // namespace Platform
