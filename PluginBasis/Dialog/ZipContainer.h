#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A zip archive held in memory, read through minizip with file functions of
// our own over the bytes: the archive never touches the disk. Every minizip
// failure becomes a ZipException "Function '<name>' failed: <error>".
// One thread at a time.
class ZipContainer {
public:
    // Copies the bytes and opens the archive; ZipException "ZIP file content
    // is invalid" when they are not a zip archive.
    explicit ZipContainer(const SecurityApi::ByteArray& archive);
    ~ZipContainer();

    // minizip keeps a pointer to the container: it stays where it is.
    ZipContainer(const ZipContainer&) = delete;
    ZipContainer& operator=(const ZipContainer&) = delete;

    // Makes the entry of that name (letter case ignored) the current one;
    // false when the archive has no such entry.
    bool locateFile(const std::string& name);
    void openCurrentFile();
    // The uncompressed size that the archive declares for the current entry.
    uint64_t getCurrentFileSize();
    // Bytes placed in the buffer; 0 at the end of the entry.
    uint32_t readCurrentFile(void* buffer, uint32_t length);
    // Closes the current entry; a fully read entry's checksum is compared here.
    void closeCurrentFile();

private:
    struct Io; // the file functions handed to minizip

    SecurityApi::ByteArray bytes_;
    uint64_t position_ = 0;
    void* handle_ = nullptr;
};

} // namespace ZeroradaRudazazUdozar
