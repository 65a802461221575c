#pragma once

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// A key-file name with a version: directory, base name, "-V", the version as
// four digits, ".", extension (for example /home/anna/bank-V0003.key). Names
// with one to four version digits are recognised; any other name counts as
// version 1 of itself. Never fails.
class VersionedFileName {
public:
    // The directory is the path up to and including its last '/' or '\'.
    explicit VersionedFileName(const std::string& path);

    // True when the file-name part of the path has the form
    // "<something>-V<1 to 4 digits>.<letters, digits, underscores>".
    static bool isVersioned(const std::string& path);

    const std::string& getDirectory() const { return directory_; }
    const std::string& getBaseName() const { return baseName_; }
    const std::string& getExtension() const { return extension_; }
    int32_t getVersion() const { return version_; }

    std::string getPath() const;
    static std::string getPathForVersion(const std::string& directory, const std::string& baseName,
                                         int32_t version, const std::string& extension);

    // Claims the first version from the current one (or from `first`) up to
    // 9998 whose file does not exist yet: the file is created empty (mode
    // 0600) in one step that fails when it exists, so two runs never get the
    // same version. The version becomes the claimed one and true is
    // returned; the caller then replaces the empty file with the key file,
    // or removes it when it gives up.
    // When the file cannot be created for another reason (no such folder, no
    // rights) the version becomes that one unclaimed and false is returned:
    // writing the key file there reports the real cause. When every version
    // exists, or `first` is negative, nothing changes and false is returned.
    bool findFreeVersion();
    bool findFreeVersionFrom(int32_t first);

private:
    std::string baseName_;
    int32_t version_ = 1;
    std::string extension_;
    std::string directory_;
};

} // namespace ZeroradaRudazazUdozar
