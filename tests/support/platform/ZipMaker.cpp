/*
 * Builds a zip archive in a string, with the central directory gathered in a second string during
 * the same pass over the entries. Each entry adds a local header, its name and its data to the
 * archive, and a matching record to the directory. The directory and the end record are appended
 * once all offsets are known. Declared CRCs and sizes replace the computed ones in both places,
 * while the data stays as given.
 */
#include "support/ZipMaker.h"

#include <stdexcept>

#include <zlib.h>

namespace ZsTest {

namespace {

// Writes the low byte first, as zip demands: 20 becomes 0x14 0x00. Bits above the lowest 16 are
// dropped.
void put16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, so the signature 0x04034b50 comes out as the bytes 50 4B 03 04, "PK" and two
// numbers.
void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

std::string rawDeflate(const std::string& data)
{
    z_stream stream{};
    // Negative window bits give a raw deflate stream without zlib's header and checksum, the form
    // zip entries hold.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // With room for the worst case, a single deflate() call with Z_FINISH can complete the stream.
    // The string is cut to the real length afterwards.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Releases the stream before the result is looked at, so the throw below leaks nothing.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return out;
}

} // namespace

std::string makeZip(const std::vector<ZipEntry>& entries)
{
    // The year since 1980 starts at bit 9, the month at bit 5 and the day at bit 0, which gives 33
    // here. A fixed date keeps the archive the same from run to run.
    constexpr uint32_t kDosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01
    std::string archive;
    std::string directory;
    for (const ZipEntry& entry : entries) {
        const std::string stored = entry.deflate ? rawDeflate(entry.data) : entry.data;
        // The CRC is taken over the uncompressed data, whichever way the entry is stored.
        const uint32_t crc = entry.declaredCrc.value_or(
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                        static_cast<uInt>(entry.data.size()))));
        const uint32_t size = entry.declaredSize.value_or(static_cast<uint32_t>(entry.data.size()));
        const uint32_t method = entry.deflate ? 8 : 0;
        // Must be taken before the local header is appended. After a first entry named "a" with
        // two stored bytes, the second starts at 30 + 1 + 2 = 33.
        const auto offset = static_cast<uint32_t>(archive.size());

        put32(archive, 0x04034b50);
        put16(archive, 20); // version needed
        put16(archive, 0);  // flags
        put16(archive, method);
        put16(archive, 0); // time
        put16(archive, kDosDate);
        put32(archive, crc);
        // The length of the stored bytes is always the true one, so a reader can still find the
        // next entry when the declared size is wrong.
        put32(archive, static_cast<uint32_t>(stored.size()));
        put32(archive, size);
        put16(archive, static_cast<uint32_t>(entry.name.size()));
        put16(archive, 0); // extra field
        archive += entry.name;
        archive += stored;

        put32(directory, 0x02014b50);
        put16(directory, 20); // made by
        put16(directory, 20); // version needed
        put16(directory, 0);
        put16(directory, method);
        put16(directory, 0);
        put16(directory, kDosDate);
        put32(directory, crc);
        put32(directory, static_cast<uint32_t>(stored.size()));
        put32(directory, size);
        put16(directory, static_cast<uint32_t>(entry.name.size()));
        put16(directory, 0); // extra field
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += entry.name;
    }
    const auto directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    // The count appears twice: entries on this disk and entries in all, equal in an archive of one
    // part.
    put16(archive, static_cast<uint32_t>(entries.size()));
    put16(archive, static_cast<uint32_t>(entries.size()));
    put32(archive, static_cast<uint32_t>(directory.size()));
    // Taken before the directory was appended, so it points at the first directory record, or is 0
    // for an archive without entries.
    put32(archive, directoryOffset);
    put16(archive, 0); // comment
    return archive;
}

} // namespace ZsTest
