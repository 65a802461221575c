/*
 * Finds the user's folders and reads, creates and replaces files below them. The folder lookups
 * prefer the environment and fall back to the home folder, giving an empty string when nothing is
 * found. The file functions report failure through their result and leave the reason for a failed
 * system call in errno.
 */
#include "platform/UserFiles.h"

#include "platform/FileDescriptor.h"
#include "platform/SettingsBuffer.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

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
    // getpwuid_r puts the strings of the entry in this buffer, so pw_dir is copied into the
    // returned string before the buffer goes.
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
    // Works upwards until a folder exists, then creates on the way back: with only /a present,
    // /a/b/c makes /a/b first. The comparison ends the recursion at "/" and ".", which are their
    // own parents.
    if (parent != folder && !makeFolders(parent)) {
        return false;
    }
    // EEXIST counts as success because another process may create the folder between the stat and
    // this call.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

template <class Bytes> bool readWholeFile(const std::string& path, Bytes& content)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    // The type is checked on the open descriptor, not the path, so the file examined is the one
    // read. Until the check has passed, content keeps its old value.
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0) {
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    content.clear();
    char buffer[8192];
    const auto readAll = [&] {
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
    };
    const bool read = readAll();
    // Runs after a failed read as well as a complete one; unlike a plain memset, explicit_bzero is
    // not optimised away.
    explicit_bzero(buffer, sizeof buffer);
    return read;
}

// The template body is visible only here, so another Bytes type needs its own instantiation line.
template bool readWholeFile(const std::string& path, std::string& content);
template bool readWholeFile(const std::string& path, SettingsBytes& content);

FileReplaceResult replaceFile(const std::string& path, std::string_view bytes, unsigned mode)
{
    FileReplacement file(path, mode);
    FileReplaceResult result = file.open();
    if (result.succeeded()) {
        result = file.write(bytes);
    }
    if (result.succeeded()) {
        result = file.commit();
    }
    if (!result.succeeded()) {
        file.discard();
        // Set after discard(), whose own system calls could otherwise overwrite the reason for the
        // failure.
        errno = result.error;
    }
    return result;
}

} // namespace Platform
