#include "engine/FreeTypeFontModule.h"

// What the window system finds in the module by name.
extern "C" Platform::FontEngineModule* zsFontEngineModuleEntry()
{
    return &Platform::FreeTypeFontModule::instance();
}
