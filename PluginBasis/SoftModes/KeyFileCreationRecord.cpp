#include "SoftModes/KeyFileCreationRecord.h"

#include "platform/FileReplacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace ZeroradaRudazazUdozar {

namespace {

using Identity = KeyFileCreationRecord::Identity;

int64_t nanoseconds(const timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The regular file at the path itself (no link followed); none for anything
// else, a link or a folder put in its place among them.
std::optional<Identity> regularFileAt(const std::string& path)
{
    struct stat status {};
    if (path.empty() || ::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return Identity{status.st_dev, status.st_ino, static_cast<int64_t>(status.st_size),
                    nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

// Whether anything stands at the path itself, a dangling link included.
bool somethingAt(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace

KeyFileCreationRecord::~KeyFileCreationRecord()
{
    try {
        discard(std::string());
    } catch (...) {
        // Out of memory while the run ends: a file that stays is not
        // reported, as a removal that fails is not.
    }
}

const KeyFileCreationRecord::File* KeyFileCreationRecord::find(const std::string& path) const
{
    const auto file = std::find_if(files_.begin(), files_.end(),
                                   [&](const File& each) { return each.path == path; });
    return file == files_.end() ? nullptr : &*file;
}

bool KeyFileCreationRecord::holds(const std::string& path) const
{
    const File* const file = find(path);
    return file != nullptr && regularFileAt(file->realPath) == file->identity;
}

void KeyFileCreationRecord::note(const std::string& path, const std::string& realPath,
                                 const std::string& from)
{
    std::erase_if(files_, [&](const File& each) { return each.path == path; });
    if (const std::optional<Identity> identity = regularFileAt(realPath)) {
        files_.push_back({path, realPath, from, *identity});
    }
}

void KeyFileCreationRecord::noteClaimed(const std::string& path, const std::string& from)
{
    if (path.empty() || holds(path)) {
        return;
    }
    note(path, Platform::followedPath(path), from);
}

void KeyFileCreationRecord::noteWrite(const std::string& path, const std::function<void()>& write)
{
    const std::string realPath = Platform::followedPath(path);
    const File* const noted = find(path);
    const std::optional<Identity> before = regularFileAt(realPath);
    const bool runs = noted != nullptr && noted->realPath == realPath && before == noted->identity;
    const bool free = !realPath.empty() && !somethingAt(realPath);
    const std::string from = noted != nullptr ? noted->from : path;
    // Looked at whether the write succeeds or fails: a create that fails
    // after writing leaves a file that is the run's as much as one that
    // succeeded.
    const auto look = [&] {
        if (!runs && !free) {
            return;
        }
        if (regularFileAt(realPath) != before || runs) {
            note(path, realPath, from);
        }
    };
    try {
        write();
    } catch (...) {
        look();
        throw;
    }
    look();
}

void KeyFileCreationRecord::keep() noexcept
{
    files_.clear();
}

std::string KeyFileCreationRecord::discard(const std::string& current)
{
    std::string back = current;
    for (const File& file : files_) {
        if (file.path == current) {
            back = file.from;
        }
        if (regularFileAt(file.realPath) == file.identity) {
            ::unlink(file.realPath.c_str());
        }
    }
    files_.clear();
    return back;
}

} // namespace ZeroradaRudazazUdozar
