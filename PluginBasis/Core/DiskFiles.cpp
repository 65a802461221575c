#include "Core/DiskFiles.h"

#include "Core/Tools.h"

#include "Common/Values/ByteBuffer.h"

#include "platform/FileReplacement.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace ZeroradaRudazazUdozar {

using SecurityApi::DiskFile;

namespace {

// The folder a new file at `path` goes to: the one the file really lies
// in, behind the links of its path.
std::string folderOf(const std::string& path)
{
    const std::string real = Platform::followedPath(path);
    const std::string folder =
        std::filesystem::path(real.empty() ? path : real).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

DiskFile openDiskFile(std::string_view path)
{
    return DiskFile(utf8ToWide(path));
}

std::string getFileTimestamp(std::string_view path)
{
    const DiskFile::ModificationTime time = openDiskFile(path).getModificationTime();
    char text[48]; // room for any values, so the format cannot cut
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

bool fileExists(std::string_view path)
{
    return !path.empty() && openDiskFile(path).exists();
}

bool isFileReadable(std::string_view path)
{
    return !path.empty() && openDiskFile(path).isReadable();
}

bool isFileWritable(std::string_view path)
{
    // Opening is the test: access() passes a folder, and every path for root.
    if (path.empty()) {
        return false;
    }
    const int descriptor = ::open(std::string(path).c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    ::close(descriptor);
    return true;
}

void readFile(std::string_view path, SecurityApi::ByteArray& result)
{
    SecurityApi::ByteBuffer buffer;
    openDiskFile(path).readInto(buffer);
    buffer.moveTo(result);
}

void deleteFile(std::string_view path)
{
    openDiskFile(path).remove();
}

bool folderRefusesNewFile(const std::string& path, bool ownReservation)
{
    return !path.empty() && !ownReservation && ::access(folderOf(path).c_str(), W_OK | X_OK) != 0;
}

} // namespace ZeroradaRudazazUdozar
