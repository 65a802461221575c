/*
 * Builds paths below two folders that are fixed at compile time, and reads and writes whole files
 * in binary mode, so no byte is changed on the way.
 */
#include "PaymorphTestFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace PaymorphTest {

std::filesystem::path sampleFile(const std::string& name)
{
    return std::filesystem::path(ZS_PAYMORPH_TEST_DATA) / name;
}

std::filesystem::path schemaFile(const std::string& name)
{
    return std::filesystem::path(ZS_PAYMORPH_SCHEMA_DIR) / name;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened also ends up here, as its stream has already failed before
    // the write.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace PaymorphTest
