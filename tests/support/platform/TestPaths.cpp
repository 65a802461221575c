/*
 * Locates shared test data, reads files as raw bytes and manages a temporary folder for as long as
 * its object lives.
 */
#include "support/TestPaths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ZsTest {

std::filesystem::path sharedDir()
{
    const char* dir = std::getenv("ZS_SHARED_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path("../shared");
}

std::string readTestFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "zs-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload reports failures without throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace ZsTest
