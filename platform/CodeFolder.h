#pragma once

#include <string>

namespace Platform {

// The folder (ending in '/') of the program or shared library whose code
// lies at `address`, as the system resolved its file. A module loaded from
// there depends neither on the current folder nor on the environment.
// Raises std::runtime_error, saying why, when the folder is not known or is
// not an absolute path.
std::string codeFolder(const void* address);

} // namespace Platform
