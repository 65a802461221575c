#include "platform/UserFiles.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The XDG folder named by the variable, else the fallback below the home
// folder; a relative value is invalid and ignored.
std::string xdgFolder(const char* variable, const char* belowHome)
{
    const std::string value = environmentValue(variable);
    if (!value.empty() && value.front() == '/') {
        return value;
    }
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + belowHome;
}

} // namespace

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string homeFolder()
{
    std::string home = environmentValue("HOME");
    if (!home.empty()) {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

std::string userConfigFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", "/.config");
}

std::string userDataFolder()
{
    return xdgFolder("XDG_DATA_HOME", "/.local/share");
}

std::string parentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool makeFolders(const std::string& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
        return S_ISDIR(status.st_mode);
    }
    const std::string parent = parentFolder(folder);
    if (parent != folder && !makeFolders(parent)) {
        return false;
    }
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool readWholeFile(const std::string& path, std::string& content)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0) {
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    content.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
}

FileReplaceResult replaceFile(const std::string& path, std::string_view bytes, unsigned mode)
{
    using Step = FileReplaceResult::Step;
    const auto failed = [](Step step) { return FileReplaceResult{step, errno}; };

    std::string target = path;
    struct stat status {};
    if (::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        if (char* resolved = ::realpath(target.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    const bool replacing = ::stat(target.c_str(), &status) == 0;

    const std::string folder = parentFolder(target);
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Hidden, and short enough for the file system's limit on name length.
    std::string temporary = folder + "/." + name.substr(0, 200) + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) {
        return failed(Step::CreateTemporary);
    }
    const auto discard = [&temporary](FileReplaceResult result) {
        ::unlink(temporary.c_str());
        errno = result.error;
        return result;
    };

    if (replacing && ::fchown(fd.get(), status.st_uid, status.st_gid) != 0) {
        // Only a privileged process may give a file away; others keep their own.
    }
    if (::fchmod(fd.get(), mode) != 0) {
        return discard(failed(Step::CreateTemporary));
    }
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
        return discard(failed(Step::Write));
    }
    if (::close(fd.release()) != 0) {
        return discard(failed(Step::Close));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return discard(failed(Step::Rename));
    }
    const FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.valid()) {
        ::fsync(folderFd.get());
    }
    return {};
}

} // namespace Platform
