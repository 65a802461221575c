#include "CardCommon/CtApiDll.h"

#include <ctapi.h>

#include <type_traits>

namespace SecurityApi {

// The driver libraries are built against the system's CT-API header; our
// function types must stay those of its declarations.
static_assert(std::is_same_v<CtApiDll::CtInitFunction, decltype(&::CT_init)>);
static_assert(std::is_same_v<CtApiDll::CtDataFunction, decltype(&::CT_data)>);
static_assert(std::is_same_v<CtApiDll::CtCloseFunction, decltype(&::CT_close)>);

bool CtApiDll::load(const std::string& name)
{
    if (!library_.load(name)) {
        return false;
    }
    init_ = reinterpret_cast<CtInitFunction>(library_.symbol("CT_init"));
    data_ =
        init_ != nullptr ? reinterpret_cast<CtDataFunction>(library_.symbol("CT_data")) : nullptr;
    close_ =
        data_ != nullptr ? reinterpret_cast<CtCloseFunction>(library_.symbol("CT_close")) : nullptr;
    if (close_ == nullptr) {
        init_ = nullptr;
        data_ = nullptr;
        library_.unload();
        return false;
    }
    return true;
}

bool CtApiDll::unload()
{
    init_ = nullptr;
    data_ = nullptr;
    close_ = nullptr;
    return library_.unload();
}

} // namespace SecurityApi
