#pragma once

#include <string>

// Finding and loading the modules of this program: parts with large
// dependencies that a run loads only when it needs them.

namespace Platform {

// The folder (ending in '/') of the program or shared library whose code
// lies at `address`, as the system resolved its file. A module loaded from
// there depends neither on the current folder nor on the environment.
// Raises std::runtime_error, saying why, when the folder is not known or is
// not an absolute path.
std::string codeFolder(const void* address);

// Loads the module `file` for the rest of the process (it is never
// unloaded) and gives the address of its function `entry`. Raises
// std::runtime_error with the loader's reason when it cannot be loaded, or
// when it has no such function.
void* loadModuleEntry(const std::string& file, const char* entry);

} // namespace Platform
