#pragma once

#include <string>

// Loading the PC/SC library at run time, in place of LoadLibraryA,
// GetProcAddress and FreeLibrary. Nothing links against the library, so a
// system without it only loses its PC/SC readers.
namespace Platform {

// The system's PC/SC library, loaded when no other file is named or the
// named one fails.
inline constexpr const char* kStandardPcscLibrary = "libpcsclite.so.1";

// A loaded library; null when nothing is loaded.
using LibraryHandle = void*;

// True for a path the loader accepts: an absolute path, or a bare file name
// that the system's library search finds. A relative path with a folder
// would depend on the working directory of whoever started the program, so
// it is refused.
bool isLoadableLibraryPath(const std::string& path);

// Loads the file; null when it is refused, missing or not a library.
LibraryHandle loadLibrary(const std::string& path);
// The address of an exported function or data object; null when missing.
void* findSymbol(LibraryHandle library, const char* name);
void freeLibrary(LibraryHandle library);

} // namespace Platform
