/*
 * Keeps the library-wide state behind unloading, the lock count and the factory list, and finds
 * the file path of the loaded library.
 */
#include "COleControlModule.h"

#include "platform/TextConversion.h"

#include <cstdlib>
#include <memory>

#include <dlfcn.h>
#include <limits.h>

namespace ZeroradaRudazazUdozar {

std::atomic<long> COleControlModule::locks_{0};

COleControlModule::COleControlModule() = default;

std::vector<COleObjectFactory*>& COleControlModule::factories()
{
    // Built on first use, so factories that are statics of other source files can register
    // whatever the order of static initialisation.
    static std::vector<COleObjectFactory*> all;
    return all;
}

std::u16string COleControlModule::modulePath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&COleControlModule::modulePath), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    // realpath allocates with malloc, hence free as the deleter; when it fails, the loader's own
    // name is returned.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(info.dli_fname, nullptr),
                                                               &std::free);
    return Platform::utf8ToUtf16(resolved != nullptr ? resolved.get() : info.dli_fname);
}

} // namespace ZeroradaRudazazUdozar
