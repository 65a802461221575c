/*
 * Serves registry-style keys and values out of two settings files. An open key only notes hive,
 * path and rights; queries parse the file again without taking a lock. Changes to the user's file
 * go through updateUserDocument, which receives the change as a function, tries it on an unlocked
 * copy and, if that alters anything, repeats it on a fresh copy under the folder lock before
 * replacing the file. Functions passed to it must therefore give a correct result when run a
 * second time.
 */
#include "platform/Settings.h"
#include "platform/SettingsKeyDeletion.h"

#include "platform/FileDescriptor.h"
#include "platform/SettingsDocument.h"
#include "platform/UserFiles.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>

namespace Platform {

namespace {

// Rights that change a key; the machine-wide hive refuses them.
constexpr uint32_t kWriteRights = SettingsKeySetValue | SettingsKeyCreateSubKey |
                                  0x0020 /* create link */ | 0x00010000 /* delete */ |
                                  0x00040000 /* write DAC */ | 0x00080000 /* write owner */;

// The whole file for a query: one that cannot be read serves no values.
SettingsBytes fileText(const std::string& path)
{
    // The result of the read is dropped on purpose: a failed read leaves the text empty, which is
    // what a query should see.
    SettingsBytes text;
    readSettingsFile(path, text);
    return text;
}

SettingsDocument loadDocument(SettingsHive hive)
{
    return SettingsDocument::parse(fileText(settingsFilePath(hive)));
}

// A read-only file system counts as denied access, like missing permissions; other errors, such as
// a full disk, become a write fault.
int32_t statusOf(int error)
{
    return error == EACCES || error == EPERM || error == EROFS ? SettingsAccessDenied
                                                               : SettingsWriteFault;
}

// Read, change and replace the current user's file under the folder lock;
// `change` may run twice (a first time without the lock).
int32_t updateUserDocument(const std::function<void(SettingsDocument&)>& change)
{
    const std::string path = settingsFilePath(SettingsHive::CurrentUser);
    if (path.empty()) {
        return SettingsPathNotFound;
    }
    // Most updates change nothing (a key that is there, a value set to what
    // it holds already): they leave the file as it is, unread by the lock.
    // Whoever changes it in the meantime takes the lock and reads it again.
    {
        SettingsBytes text;
        if (!readSettingsFile(path, text)) {
            return statusOf(errno);
        }
        SettingsDocument document = SettingsDocument::parse(text);
        // Compared with the document's own serialised form rather than the raw text, so a file
        // that is merely laid out differently does not count as changed.
        const SettingsBytes before = document.serialize();
        change(document);
        if (document.serialize() == before) {
            return SettingsSuccess;
        }
    }
    // The folder has to exist before it can be opened and locked, which matters on the first write
    // of a new user.
    const std::string folder = parentFolder(path);
    if (!makeFolders(folder)) {
        return statusOf(errno);
    }
    // The lock is on the folder because the file itself is replaced by a rename: a lock on the
    // file would stay with the old one, and the next writer would lock the new one without
    // waiting. It lasts as long as this descriptor is open.
    const FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) {
        return statusOf(errno);
    }
    // A signal can interrupt the wait for another writer; only then is the lock tried again.
    while (::flock(folderFd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            return statusOf(errno);
        }
    }

    // Replacing a file that could not be read would lose every value in it.
    SettingsBytes text;
    if (!readSettingsFile(path, text)) {
        return statusOf(errno);
    }
    SettingsDocument document = SettingsDocument::parse(text);
    const SettingsBytes before = document.serialize();
    // Runs on what the file holds now, not on the unlocked copy. Another writer may have made the
    // same change while this one waited, and then nothing is left to write.
    change(document);
    const SettingsBytes after = document.serialize();
    if (after == before) {
        return SettingsSuccess;
    }
    // The file may hold what only its user should see.
    const FileReplaceResult replaced = replaceFile(path, after, 0600);
    return replaced.succeeded() ? SettingsSuccess : statusOf(replaced.error);
}

} // namespace

bool readSettingsFile(const std::string& path, SettingsBytes& text)
{
    if (readWholeFile(path, text)) {
        return true;
    }
    // Drops whatever a failed read left behind, so a missing file gives true with empty text.
    // Other failures give false and leave errno for the caller.
    text.clear();
    return errno == ENOENT;
}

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
        const std::string overridden = environmentValue("ZANTREL_SIGN_MACHINE_SETTINGS");
        return overridden.empty() ? "/etc/zantrel-sign/settings" : overridden;
    }
    // The override comes first, so it works without a home folder too; an empty one counts as not
    // set.
    const std::string overridden = environmentValue("ZANTREL_SIGN_USER_SETTINGS");
    if (!overridden.empty()) {
        return overridden;
    }
    const std::string configHome = userConfigFolder();
    // The empty path makes updateUserDocument answer SettingsPathNotFound.
    if (configHome.empty()) {
        return {};
    }
    return configHome + "/zantrel-sign/settings";
}

int32_t openSettingsKey(SettingsHive root, std::u16string_view subKey, uint32_t access,
                        SettingsKey& result)
{
    // Closed first, so that a failure below does not leave the caller with the key it held before.
    result = SettingsKey();
    // One write right is enough to refuse: SettingsKeyRead (0x20019) shares no bit with the mask
    // and passes, while SettingsKeyWrite (0x20006) carries the set-value and create-subkey bits
    // and is denied.
    if (root == SettingsHive::LocalMachine && (access & kWriteRights) != 0) {
        return SettingsAccessDenied;
    }
    std::u16string path = SettingsDocument::normalizePath(subKey);
    if (!loadDocument(root).hasKey(path)) {
        return SettingsNotFound;
    }
    // The rights asked for are only stored here; the value functions test them on each call.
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
    // Set by each run of the change, so the last run decides. If another program adds the key
    // between the two runs, the second finds it there and the disposition says it was opened, not
    // created.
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
    // A buffer without a size cannot be filled, as its capacity is unknown.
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
    // For a value of 10 bytes, a null buffer gives size 10 and success; a buffer of 4 gives size
    // 10 and SettingsMoreData with nothing copied. The type has been handed out by then in both
    // cases.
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
    // Rights are checked against what the key was opened with, so a key opened for reading cannot
    // write even to the user's own file.
    if ((key.access() & SettingsKeySetValue) == 0 || key.hive() == SettingsHive::LocalMachine) {
        return SettingsAccessDenied;
    }
    if (data == nullptr && dataSize != 0) {
        return SettingsInvalidParameter;
    }
    // Null data gets this far only with size zero and is stored as an empty value.
    const std::string_view bytes = data != nullptr
                                       ? std::string_view(static_cast<const char*>(data), dataSize)
                                       : std::string_view();
    return updateUserDocument(
        [&](SettingsDocument& document) { document.setValue(key.path(), valueName, type, bytes); });
}

namespace {

// Removes the key (and, with `wholeTree`, what lies below it) from the user's
// file; the machine's file is only read.
int32_t removeKey(SettingsHive root, std::u16string_view subKey, bool wholeTree)
{
    if (root == SettingsHive::LocalMachine) {
        return SettingsAccessDenied;
    }
    const std::u16string path = SettingsDocument::normalizePath(subKey);
    // A name that normalises to nothing would mean the hive itself, which cannot be deleted, with
    // or without its tree.
    if (path.empty()) {
        return SettingsAccessDenied;
    }
    if (!loadDocument(root).hasKey(path)) {
        return SettingsNotFound;
    }
    int32_t result = SettingsSuccess;
    const int32_t status = updateUserDocument([&](SettingsDocument& document) {
        // Reset on each run, because a verdict from the unlocked run may no longer hold under the
        // lock.
        result = SettingsSuccess;
        if (!wholeTree && document.hasKeysBelow(path)) {
            result = SettingsAccessDenied;
        } else if (!document.removeTree(path)) {
            // The lookup above ran without the lock, so the key may have gone since.
            result = SettingsNotFound;
        } else if (const size_t cut = path.rfind(u'\\'); cut != std::u16string::npos) {
            // The key above may have existed only through this one; it stays.
            document.addKey(path.substr(0, cut));
        }
    });
    // A refusal inside the change leaves the document alone, which the update reports as success;
    // the refusal reaches the caller through result. A failure to read or write the file comes
    // first.
    return status != SettingsSuccess ? status : result;
}

} // namespace

// Refuses a key that still has keys below it, with SettingsAccessDenied.
int32_t deleteSettingsKey(SettingsHive root, std::u16string_view subKey)
{
    return removeKey(root, subKey, false);
}

int32_t deleteSettingsTree(SettingsHive root, std::u16string_view subKey)
{
    return removeKey(root, subKey, true);
}

int32_t deleteSettingsValue(const SettingsKey& key, std::u16string_view valueName)
{
    if (!key.isOpen()) {
        return SettingsInvalidHandle;
    }
    if ((key.access() & SettingsKeySetValue) == 0 || key.hive() == SettingsHive::LocalMachine) {
        return SettingsAccessDenied;
    }
    // Holds the answer of the last run. Removing a value that is not there changes nothing, so the
    // update succeeds without writing and the caller gets SettingsNotFound.
    bool removed = false;
    const int32_t status = updateUserDocument(
        [&](SettingsDocument& document) { removed = document.removeValue(key.path(), valueName); });
    if (status != SettingsSuccess) {
        return status;
    }
    return removed ? SettingsSuccess : SettingsNotFound;
}

} // namespace Platform
