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
    ZipEntry(std::string entryName, std::string entryData, bool deflated = true,
             std::optional<uint32_t> crc = std::nullopt,
             std::optional<uint32_t> size = std::nullopt)
        : name(std::move(entryName)), data(std::move(entryData)), deflate(deflated),
          declaredCrc(crc), declaredSize(size)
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
