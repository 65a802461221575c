/*
 * Declares the engine that resolves a font first and then measures or draws text with the result.
 * Its state is hidden behind a pointer, so includers need neither FreeType nor fontconfig headers.
 */
#pragma once

#include "platform/FontEngine.h"
#include "platform/ProcessLifetime.h"

#include <memory>

namespace Platform {

// The process's fonts over fontconfig and FreeType, behind FontEngine.
class FreeTypeFontEngine final : public FontEngine {
public:
    static FreeTypeFontEngine& instance();

    std::shared_ptr<const ResolvedFont> resolve(const FontDescription& description) override;
    int32_t width(const ResolvedFont& font, std::u16string_view text) override;
    int32_t
    render(const ResolvedFont& font, std::u16string_view text,
           const std::function<void(int32_t x, int32_t y, uint8_t coverage)>& plot) override;

private:
    // Lets the holder behind instance() reach the private constructor.
    friend class ProcessLifetime<FreeTypeFontEngine>;

    FreeTypeFontEngine();
    ~FreeTypeFontEngine() override;

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Platform
