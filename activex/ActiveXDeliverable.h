#pragma once

#include "platform/ComBase.h"

#include <string>

namespace ZeroradaRudazazUdozar {

// What tells the four control libraries apart: their ids, names and texts.
// Each library compiles its own row (ZS_PLUGIN_TYPE).
struct ActiveXDeliverable {
    const char16_t* libraryName;
    Com::CLSID controlClsid;
    Com::CLSID propertyPageClsid;
    Com::GUID typeLibraryId;
    Com::IID dispatchInterfaceId;
    Com::IID eventInterfaceId;
    const char16_t* controlProgId;
    const char16_t* propertyPageProgId;
    const char16_t* typeLibraryName;
    const char16_t* dispatchInterfaceName;
    const char16_t* eventInterfaceName;
    // String resource 1, the control's type name.
    const char16_t* userTypeName;
};

const ActiveXDeliverable& activeXDeliverable();

} // namespace ZeroradaRudazazUdozar
