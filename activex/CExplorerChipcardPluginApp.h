#pragma once

#include "COleControlModule.h"

namespace ZeroradaRudazazUdozar {

// The library's one module object.
class CExplorerChipcardPluginApp final : public COleControlModule {
public:
    bool InitInstance() override { return COleControlModule::InitInstance(); }
    int ExitInstance() override { return COleControlModule::ExitInstance(); }
};

} // namespace ZeroradaRudazazUdozar
