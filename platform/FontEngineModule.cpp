/*
 * Loads the module that holds the font engine and keeps one pointer to it for the whole process.
 * FontEngine::instance() asks get() for the module; get() finds the library's folder and leaves
 * the loading to load(). Runtime errors on the way are turned into FontEngineUnavailable.
 */
#include "platform/FontEngineModule.h"

#include "platform/ModuleLoading.h"

#include <atomic>
#include <mutex>

namespace Platform {

namespace {

constexpr const char* kModuleName = "libzs_fontengine.so";

[[noreturn]] void unavailable(const std::string& why)
{
    throw FontEngineUnavailable("The font module " + std::string(kModuleName) +
                                " cannot be loaded: " + why);
}

} // namespace

FontEngineModule& FontEngineModule::load(const std::string& folder)
{
    const std::string file = folder + kModuleName;
    using Entry = FontEngineModule* (*)();
    FontEngineModule* module = nullptr;
    try {
        // Fonts and their faces live until the process ends.
        module = reinterpret_cast<Entry>(loadModuleEntry(file, "zsFontEngineModuleEntry"))();
    } catch (const std::runtime_error& why) {
        unavailable(why.what());
    }
    // Stands outside the try block, so the exception raised here is not caught and wrapped a
    // second time.
    if (module == nullptr) {
        unavailable(file + " holds no font engine");
    }
    return *module;
}

FontEngineModule& FontEngineModule::get()
{
    // Text is measured glyph run by glyph run: once loaded, the module is
    // found without a lock.
    static std::atomic<FontEngineModule*> loaded{nullptr};
    if (FontEngineModule* module = loaded.load(std::memory_order_acquire); module != nullptr) {
        return *module;
    }
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    // Another thread may have finished loading while this one waited for the mutex.
    if (FontEngineModule* module = loaded.load(std::memory_order_relaxed); module != nullptr) {
        return *module;
    }
    std::string folder;
    try {
        folder = codeFolder(reinterpret_cast<const void*>(&unavailable));
    } catch (const std::runtime_error& why) {
        unavailable(why.what());
    }
    FontEngineModule& module = load(folder);
    // Stored only after load() returned; a throw leaves the pointer null, so the next call starts
    // over.
    loaded.store(&module, std::memory_order_release);
    return module;
}

FontEngine& FontEngine::instance()
{
    return FontEngineModule::get().fontEngine();
}

} // namespace Platform
