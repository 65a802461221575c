#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ZsTest {

// One entry of a test archive. The overrides make the archive lie about the
// entry (in the local header and the central directory alike), to test how
// readers cope with damaged or hostile archives.
struct ZipEntry {
    ZipEntry(std::string name, std::string data, bool deflate = true,
             std::optional<uint32_t> declaredCrc = std::nullopt,
             std::optional<uint32_t> declaredSize = std::nullopt)
        : name(std::move(name)), data(std::move(data)), deflate(deflate), declaredCrc(declaredCrc),
          declaredSize(declaredSize)
    {
    }

    std::string name;
    std::string data;
    bool deflate = true; // else stored
    std::optional<uint32_t> declaredCrc;
    std::optional<uint32_t> declaredSize; // uncompressed size
};

// A zip archive of the entries, built in memory with zlib.
std::string makeZip(const std::vector<ZipEntry>& entries);

} // namespace ZsTest
