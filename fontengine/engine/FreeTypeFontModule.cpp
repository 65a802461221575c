/*
 * Hands out the process-wide font engine and passes PNG writing straight on to writeRgbPngFile;
 * the module keeps no state and adds no checks of its own.
 */
#include "engine/FreeTypeFontModule.h"

#include "engine/FreeTypeFontEngine.h"
#include "engine/RgbPngWriter.h"

namespace Platform {

FreeTypeFontModule& FreeTypeFontModule::instance()
{
    // Never destroyed, as the engine it hands out.
    static ProcessLifetime<FreeTypeFontModule> module;
    return module.get();
}

FontEngine& FreeTypeFontModule::fontEngine()
{
    return FreeTypeFontEngine::instance();
}

bool FreeTypeFontModule::writeRgbPng(const std::string& path, int32_t width, int32_t height,
                                     const uint8_t* rgb)
{
    return writeRgbPngFile(path, width, height, rgb);
}

} // namespace Platform
