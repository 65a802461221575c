#pragma once

#include "platform/FontEngineModule.h"
#include "platform/ProcessLifetime.h"

namespace Platform {

// The font module's content: the FreeType font engine and the PNG writer.
class FreeTypeFontModule final : public FontEngineModule {
public:
    static FreeTypeFontModule& instance();

    FontEngine& fontEngine() override;
    bool writeRgbPng(const std::string& path, int32_t width, int32_t height,
                     const uint8_t* rgb) override;

private:
    friend class ProcessLifetime<FreeTypeFontModule>;

    FreeTypeFontModule() = default;
};

} // namespace Platform
