#pragma once

#include <string>

// A driver library bound at run time, in place of LoadLibraryA,
// GetProcAddress and FreeLibrary. Loads of one file are counted by the
// system: the code stays mapped until the last holder has unloaded it.
namespace Platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    // Unloads the library when it is still loaded.
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Whether `name` may be handed to the loader: an absolute path, or a bare
    // file name that the system's library search resolves. A relative path
    // with a folder would depend on the current folder, which a page's user
    // does not control, so it is refused.
    static bool isLoadableName(const std::string& name);

    // Loads the library; false (with lastError) when the name is refused,
    // the file is missing or it is no loadable library.
    bool load(const std::string& name);
    bool isLoaded() const noexcept { return handle_ != nullptr; }
    // The address of an exported function; null when it is missing.
    void* symbol(const char* name);
    // False (with lastError) when the system refuses; the library counts as
    // unloaded either way.
    bool unload();
    const std::string& lastError() const noexcept { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace Platform
