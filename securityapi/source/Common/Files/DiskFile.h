#pragma once

#include "Common/Values/ByteArray.h"
#include "Common/Values/ByteBuffer.h"

#include <cstdint>
#include <string>

namespace SecurityApi {

// One file on disk, always read and written whole: key files, bank-key
// files, certificates. Made from a narrow path (Windows-1252, the "ANSI" code
// page of the platform layer) or a wide path (UTF-16); every operation uses
// the wide path when it is set. Both reach the file system as UTF-8. Nothing
// stays open between operations. Failures raise FileIoException with a
// numbered message that names the file.
class DiskFile {
public:
    // Local time of the last modification.
    struct ModificationTime {
        uint16_t year;  // four digits
        uint16_t month; // 1-12
        uint16_t day;   // of the month
        uint16_t hour;  // 0-23
        uint16_t minute;
        uint16_t second;
    };

    explicit DiskFile(std::string narrowPath);
    explicit DiskFile(std::u16string widePath);
    DiskFile(const DiskFile&) = default;
    DiskFile& operator=(const DiskFile&) = default;
    virtual ~DiskFile();

    // Key files hold a few kilobytes; a larger file is refused before it is
    // read (FileIoException "Error reading file"), so that a file named by
    // mistake or on purpose is never loaded whole.
    static constexpr uint32_t kMaxKeyFileSize = 4 * 1024 * 1024;
    static constexpr uint32_t kNoSizeLimit = UINT32_MAX;

    // The whole content (not sensitive). A file larger than `maxSize` bytes
    // is refused before anything is read.
    ByteArray read(uint32_t maxSize = kNoSizeLimit) const;
    // The whole content at the start of the buffer, whose used size becomes
    // the file size.
    void readInto(ByteBuffer& buffer, uint32_t maxSize = kNoSizeLimit) const;
    // Creates the file or replaces its content. The new content goes to a
    // temporary file in the same folder, which is flushed to disk and then
    // renamed over the file, so a failing write leaves the old content whole:
    // key files hold the user's only copy of their keys. The file gets mode
    // 0600 (it holds private keys), keeps its owner where allowed, and
    // through a symbolic link the file it names is replaced. A file that
    // exists but may not be written is refused.
    void write(const ByteArray& bytes) const;

    // True when the file can be opened for reading; false for a folder.
    bool exists() const;
    bool isReadable() const;
    bool isWritable() const;
    ModificationTime getModificationTime() const;
    // True when the file was deleted.
    bool remove() const;
    // The path as narrow text, for messages: the narrow path, or the wide
    // path in Windows-1252.
    std::string getFileName() const;

    static bool fileExists(const std::u16string& widePath);
    static bool deleteFile(const std::string& narrowPath);

private:
    // The path as the file system takes it.
    std::string systemPath() const;

    std::string narrowPath_;
    std::u16string widePath_;
};

} // namespace SecurityApi
