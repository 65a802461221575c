#include "platform/Settings.h"

#include "platform/SettingsDocument.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Rights that change a key; the machine-wide hive refuses them.
constexpr uint32_t kWriteRights = SettingsKeySetValue | SettingsKeyCreateSubKey |
                                  0x0020 /* create link */ | 0x00010000 /* delete */ |
                                  0x00040000 /* write DAC */ | 0x00080000 /* write owner */;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string homeFolder()
{
    std::string home = environment("HOME");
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

std::string parentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The whole file, or the empty text when it is missing, unreadable or not
// a regular file (a FIFO must not block us, hence O_NONBLOCK).
std::string readWholeFile(const std::string& path)
{
    if (path.empty()) {
        return {};
    }
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

SettingsDocument loadDocument(SettingsHive hive)
{
    return SettingsDocument::parse(readWholeFile(settingsFilePath(hive)));
}

int32_t statusOf(int error)
{
    return error == EACCES || error == EPERM || error == EROFS ? SettingsAccessDenied
                                                               : SettingsWriteFault;
}

// Creates the folder and the folders above it (mode 0700 for new ones).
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

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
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

// Read, change and replace the current user's file under the folder lock.
int32_t updateUserDocument(const std::function<void(SettingsDocument&)>& change)
{
    const std::string path = settingsFilePath(SettingsHive::CurrentUser);
    if (path.empty()) {
        return SettingsPathNotFound;
    }
    const std::string folder = parentFolder(path);
    if (!makeFolders(folder)) {
        return statusOf(errno);
    }
    FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) {
        return statusOf(errno);
    }
    while (::flock(folderFd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return statusOf(errno);
        }
    }

    SettingsDocument document = SettingsDocument::parse(readWholeFile(path));
    change(document);
    const std::string text = document.serialize();

    const size_t slash = path.rfind('/');
    std::string temporary =
        folder + "/." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".XXXXXX";
    // mkostemp creates the file with mode 0600.
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        return statusOf(errno);
    }
    if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0 ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return statusOf(error);
    }
    ::fsync(folderFd.get());
    return SettingsSuccess;
}

} // namespace

// Builds open keys; the only code that may.
class SettingsStore {
public:
    static SettingsKey key(SettingsHive hive, std::u16string path, uint32_t access)
    {
        return SettingsKey(hive, std::move(path), access);
    }
};

std::string settingsFilePath(SettingsHive hive)
{
    if (hive == SettingsHive::LocalMachine) {
        const std::string overridden = environment("ZANTREL_SIGN_MACHINE_SETTINGS");
        return overridden.empty() ? "/etc/zantrel-sign/settings" : overridden;
    }
    const std::string overridden = environment("ZANTREL_SIGN_USER_SETTINGS");
    if (!overridden.empty()) {
        return overridden;
    }
    std::string configHome = environment("XDG_CONFIG_HOME");
    if (configHome.empty() || configHome.front() != '/') {
        const std::string home = homeFolder();
        if (home.empty()) {
            return {};
        }
        configHome = home + "/.config";
    }
    return configHome + "/zantrel-sign/settings";
}

int32_t openSettingsKey(SettingsHive root, std::u16string_view subKey, uint32_t access,
                        SettingsKey& result)
{
    result = SettingsKey();
    if (root == SettingsHive::LocalMachine && (access & kWriteRights) != 0) {
        return SettingsAccessDenied;
    }
    std::u16string path = SettingsDocument::normalizePath(subKey);
    if (!loadDocument(root).hasKey(path)) {
        return SettingsNotFound;
    }
    result = SettingsStore::key(root, std::move(path), access);
    return SettingsSuccess;
}

int32_t createSettingsKey(SettingsHive root, std::u16string_view subKey, uint32_t access,
                          SettingsKey& result, uint32_t* disposition)
{
    result = SettingsKey();
    if (root == SettingsHive::LocalMachine) {
        return SettingsAccessDenied;
    }
    std::u16string path = SettingsDocument::normalizePath(subKey);
    bool created = false;
    const int32_t status =
        updateUserDocument([&](SettingsDocument& document) { created = document.addKey(path); });
    if (status != SettingsSuccess) {
        return status;
    }
    if (disposition != nullptr) {
        *disposition = created ? SettingsCreatedNewKey : SettingsOpenedExistingKey;
    }
    result = SettingsStore::key(root, std::move(path), access);
    return SettingsSuccess;
}

int32_t querySettingsValue(const SettingsKey& key, std::u16string_view valueName, uint32_t* type,
                           void* data, uint32_t* dataSize)
{
    if (!key.isOpen()) {
        return SettingsInvalidHandle;
    }
    if ((key.access() & SettingsKeyQueryValue) == 0) {
        return SettingsAccessDenied;
    }
    if (data != nullptr && dataSize == nullptr) {
        return SettingsInvalidParameter;
    }
    const SettingsDocument document = loadDocument(key.hive());
    const SettingsValue* value = document.findValue(key.path(), valueName);
    if (value == nullptr) {
        return SettingsNotFound;
    }
    if (type != nullptr) {
        *type = value->type;
    }
    const auto size = static_cast<uint32_t>(value->data.size());
    if (data != nullptr) {
        if (*dataSize < size) {
            *dataSize = size;
            return SettingsMoreData;
        }
        std::memcpy(data, value->data.data(), size);
    }
    if (dataSize != nullptr) {
        *dataSize = size;
    }
    return SettingsSuccess;
}

int32_t setSettingsValue(const SettingsKey& key, std::u16string_view valueName, uint32_t type,
                         const void* data, uint32_t dataSize)
{
    if (!key.isOpen()) {
        return SettingsInvalidHandle;
    }
    if ((key.access() & SettingsKeySetValue) == 0 || key.hive() == SettingsHive::LocalMachine) {
        return SettingsAccessDenied;
    }
    if (data == nullptr && dataSize != 0) {
        return SettingsInvalidParameter;
    }
    std::string bytes =
        data != nullptr ? std::string(static_cast<const char*>(data), dataSize) : std::string();
    return updateUserDocument([&](SettingsDocument& document) {
        document.setValue(key.path(), valueName, type, std::move(bytes));
    });
}

} // namespace Platform
