/*
 * Splits a path into directory, base name, version and extension, joins such parts into a path
 * again, and claims an unused version on disk. The constructor and isVersioned share one parser,
 * so they agree on which names carry a version; a name it refuses is split at its last dot and
 * gets version 1. The claiming search builds its candidates from those stored parts, and after a
 * successful claim getPath names the file just created.
 */
#include "Core/VersionedFileName.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace ZeroradaRudazazUdozar {

namespace {

// Exclusive bound of the search. The parser still accepts "-V9999", but a search that starts there
// has no candidate left and returns false.
constexpr int32_t kVersionLimit = 9999;

bool isWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Also true for empty text. The constructor relies on this for a name such as "bank.": it becomes
// base "bank" with an empty extension, which the default then fills.
bool allWordCharacters(const std::string& text)
{
    for (const char c : text) {
        if (!isWordCharacter(c)) {
            return false;
        }
    }
    return true;
}

size_t nameStart(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

struct VersionedParts {
    std::string baseName;
    int32_t version = 0;
    std::string extension;
};

// Matches "<base>-V<1-4 digits>.<word characters>" against the whole name:
// the extension is what follows the last dot, the digits are the run before
// it. A line feed never matches, as in a regular expression's ".".
bool parseVersioned(const std::string& name, VersionedParts& parts)
{
    if (name.find('\n') != std::string::npos) {
        return false;
    }
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) {
        return false;
    }
    const std::string extension = name.substr(dot + 1);
    if (!allWordCharacters(extension)) {
        return false;
    }
    // For "bank-V0003.key" the dot is at 10 and the walk back stops at 6, so count is 4 and the
    // base name is the first 6 - 2 = 4 characters.
    size_t digits = dot;
    while (digits > 0 && isDigit(name[digits - 1])) {
        --digits;
    }
    const size_t count = dot - digits;
    // At least one character before "-V".
    if (count < 1 || count > 4 || digits < 3 || name[digits - 1] != 'V' ||
        name[digits - 2] != '-') {
        return false;
    }
    parts.baseName = name.substr(0, digits - 2);
    // One to four digits are certain here, so stoi can neither throw nor overflow; leading zeros
    // do not matter, "0003" gives 3.
    parts.version = std::stoi(name.substr(digits, count));
    parts.extension = extension;
    return true;
}

} // namespace

VersionedFileName::VersionedFileName(const std::string& path)
{
    const size_t start = nameStart(path);
    directory_ = path.substr(0, start);
    const std::string name = path.substr(start);

    VersionedParts parts;
    if (parseVersioned(name, parts)) {
        baseName_ = parts.baseName;
        version_ = parts.version;
        extension_ = parts.extension;
        return;
    }
    const size_t dot = name.rfind('.');
    if (name.find('\n') == std::string::npos && dot != std::string::npos &&
        allWordCharacters(name.substr(dot + 1))) {
        baseName_ = name.substr(0, dot);
        extension_ = name.substr(dot + 1);
    } else {
        baseName_ = name;
    }
    // Reached with an empty base by ".key", or by a path that ends in a separator, which needs the
    // default extension below as well.
    if (baseName_.empty()) {
        baseName_ = "Zantrel";
    }
    if (extension_.empty()) {
        extension_ = "key";
    }
    version_ = 1;
}

bool VersionedFileName::isVersioned(const std::string& path)
{
    VersionedParts parts;
    return parseVersioned(path.substr(nameStart(path)), parts);
}

std::string VersionedFileName::getPath() const
{
    return getPathForVersion(directory_, baseName_, version_, extension_);
}

std::string VersionedFileName::getPathForVersion(const std::string& directory,
                                                 const std::string& baseName, int32_t version,
                                                 const std::string& extension)
{
    char digits[16];
    // The width pads but never cuts: 3 gives "0003", while 12345 keeps five digits and would not
    // be recognised when parsed again.
    std::snprintf(digits, sizeof digits, "%04d", version);
    return directory + baseName + "-V" + digits + "." + extension;
}

bool VersionedFileName::findFreeVersion()
{
    return findFreeVersionFrom(version_);
}

bool VersionedFileName::findFreeVersionFrom(int32_t first)
{
    for (int32_t version = first; version >= 0 && version < kVersionLimit; ++version) {
        const std::string path = getPathForVersion(directory_, baseName_, version, extension_);
        // With O_EXCL a symbolic link at this path counts as existing, even a dangling one, so the
        // search passes over it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            version_ = version;
            return true;
        }
        if (errno != EEXIST) {
            version_ = version;
            return false;
        }
    }
    return false;
}

} // namespace ZeroradaRudazazUdozar
