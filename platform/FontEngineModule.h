#pragma once

#include "platform/FontEngine.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Platform {

// The font module could not be loaded; what() says which file and why.
class FontEngineUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the window system draws and writes with libraries that a run
// seldom needs: the fonts (fontconfig, FreeType) and the PNG writer of
// screenshots (libpng). They live in the module "libzs_fontengine.so" in
// the folder of the window-system library, loaded at the first use and
// never unloaded.
class FontEngineModule {
public:
    // The module beside the window-system library, loaded at the first
    // call. A failed load is tried again at the next call, so every use
    // reports it: each raises FontEngineUnavailable.
    static FontEngineModule& get();
    // The module in `folder` (a path ending in '/'), loaded now; raises
    // FontEngineUnavailable when it cannot be loaded.
    static FontEngineModule& load(const std::string& folder);

    virtual ~FontEngineModule() = default;

    virtual FontEngine& fontEngine() = 0;
    // Writes `rgb` (rows of width * 3 bytes, top row first) as an 8-bit RGB
    // PNG file at `path`; false when it cannot be written.
    virtual bool writeRgbPng(const std::string& path, int32_t width, int32_t height,
                             const uint8_t* rgb) = 0;

    FontEngineModule(const FontEngineModule&) = delete;
    FontEngineModule& operator=(const FontEngineModule&) = delete;

protected:
    FontEngineModule() = default;
};

} // namespace Platform

// The module's one entry point.
extern "C" __attribute__((visibility("default"))) Platform::FontEngineModule*
zsFontEngineModuleEntry();
