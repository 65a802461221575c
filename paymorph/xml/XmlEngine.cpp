#include "xml/XmlEngine.h"

#include "platform/ModuleLoading.h"

#include <mutex>
#include <stdexcept>
#include <string>

namespace Paymorph {

namespace {

constexpr const char* kModuleName = "libzs_xmlengine.so";

[[noreturn]] void unavailable(const std::string& why)
{
    XmlEngineFailure failure;
    failure.kind = XmlEngineFailure::Kind::Unavailable;
    failure.detail =
        "The XML reader module " + std::string(kModuleName) + " cannot be loaded: " + why;
    throw failure;
}

// The folder of the program, or of the library, that holds this code.
std::string ownFolder()
{
    try {
        return Platform::codeFolder(reinterpret_cast<const void*>(&unavailable));
    } catch (const std::runtime_error& why) {
        unavailable(why.what());
    }
}

} // namespace

XmlEngine& XmlEngine::loadModule(const std::string& folder)
{
    const std::string file = folder + kModuleName;
    using Entry = XmlEngine* (*)();
    XmlEngine* engine = nullptr;
    try {
        // Readers and their grammars live until the process ends.
        engine =
            reinterpret_cast<Entry>(Platform::loadModuleEntry(file, "zsXmlEngineModuleEntry"))();
    } catch (const std::runtime_error& why) {
        unavailable(why.what());
    }
    if (engine == nullptr) {
        unavailable(file + " holds no XML engine");
    }
    return *engine;
}

XmlEngine& XmlEngine::get()
{
    if (zsLinkedXmlEngine != nullptr) {
        return *zsLinkedXmlEngine();
    }
    // A failed load is tried again at the next use, so every use reports it.
    static std::mutex mutex;
    static XmlEngine* engine = nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    if (engine == nullptr) {
        engine = &loadModule(ownFolder());
    }
    return *engine;
}

} // namespace Paymorph
