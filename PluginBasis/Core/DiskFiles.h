#pragma once

#include "Common/Files/DiskFile.h"
#include "Common/Values/ByteArray.h"

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The plug-in code's way to files: every path is UTF-8 text, and every
// operation goes through the security library's DiskFile, so file errors
// carry its numbered messages.

// A DiskFile for the path; nothing is opened yet.
SecurityApi::DiskFile openDiskFile(std::string_view path);
// Local time of the file's last modification as "YYYY-MM-DD hh:mm:ss";
// raises FileIoException when the file cannot be examined.
std::string getFileTimestamp(std::string_view path);
// The tests answer false for the empty path without touching the disk.
bool fileExists(std::string_view path);
bool isFileReadable(std::string_view path);
bool isFileWritable(std::string_view path);
// The whole file into `result`; raises FileIoException when it cannot be read.
void readFile(std::string_view path, SecurityApi::ByteArray& result);
// Removes the file; a file that stays is not reported.
void deleteFile(std::string_view path);
// Whether a new key file at `path` cannot be made because the user may not
// write the folder it goes to (the one it really lies in, behind the links
// of its path). A key file is written beside itself and renamed into place,
// so such a folder takes no new key file, whatever its name. A file this run
// reserved there (`ownReservation`) shows that it does; the empty path is
// no proposal and is not refused.
bool folderRefusesNewFile(const std::string& path, bool ownReservation);

} // namespace ZeroradaRudazazUdozar
