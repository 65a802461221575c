#include "SoftModes/KeyFileCreationRecord.h"

#include "Core/DiskFiles.h"

#include "platform/FileReplacement.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ZeroradaRudazazUdozar {

namespace {

// Whether anything stands at the path itself, a dangling link included.
bool somethingAt(const std::string& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

// Only a regular file is taken back: whatever else stands there now (a
// folder, a link put in its place) is not what the run made.
bool regularFileAt(const std::string& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() ==
           std::filesystem::file_type::regular;
}

bool isEmptyRegularFile(const std::string& path)
{
    std::error_code error;
    return regularFileAt(path) && std::filesystem::file_size(path, error) == 0 && !error;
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

KeyFileCreationRecord::File* KeyFileCreationRecord::find(const std::string& path)
{
    const auto file = std::find_if(files_.begin(), files_.end(),
                                   [&](const File& each) { return each.path == path; });
    return file == files_.end() ? nullptr : &*file;
}

bool KeyFileCreationRecord::holds(const std::string& path) const
{
    return std::any_of(files_.begin(), files_.end(),
                       [&](const File& file) { return file.path == path; });
}

void KeyFileCreationRecord::noteClaimed(const std::string& path, const std::string& from)
{
    if (path.empty() || holds(path)) {
        return;
    }
    const std::string realPath = Platform::followedPath(path);
    if (!realPath.empty()) {
        files_.push_back({path, realPath, from, true});
    }
}

void KeyFileCreationRecord::noteBeforeMaking(const std::string& path)
{
    if (path.empty()) {
        return;
    }
    if (File* const claim = find(path)) {
        if (claim->claimOnly && isEmptyRegularFile(claim->realPath)) {
            claim->claimOnly = false;
        }
        return;
    }
    const std::string realPath = Platform::followedPath(path);
    if (!realPath.empty() && !somethingAt(realPath)) {
        files_.push_back({path, realPath, path, false});
    }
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
        if (file.claimOnly ? isEmptyRegularFile(file.realPath) : regularFileAt(file.realPath)) {
            deleteFile(file.realPath);
        }
    }
    files_.clear();
    return back;
}

} // namespace ZeroradaRudazazUdozar
