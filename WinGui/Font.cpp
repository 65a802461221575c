/*
 * Creates a GDI font from a few parameters and owns it until the object goes. makeFont checks the
 * kind and fills the description; the constructor turns a null result into an exception.
 */
#include "Font.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"
#include "platform/GdiText.h"
#include "platform/TextConversion.h"
#include "platform/WindowSystem.h"

#include <string>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"WinGui/Font"};

Platform::GdiObject makeFont(const std::string& faceName, int32_t kind, int32_t height,
                             int32_t weight)
{
    // An unknown kind never reaches GDI, so the error code is set by hand; the constructor reads
    // it back for its message.
    if (kind != Font::Proportional && kind != Font::FixedPitch) {
        Platform::setLastWindowError(Platform::WindowErrorInvalidParameter);
        return nullptr;
    }
    Platform::FontDescription description;
    description.height = height;
    description.weight = weight;
    description.charSet = Platform::FontCharSetAnsi;
    description.quality = Platform::FontQualityProof;
    // Pitch and family share one byte. They guide the system's choice when the face name is empty
    // or not installed.
    description.pitchAndFamily =
        kind == Font::Proportional
            ? static_cast<uint8_t>(Platform::FontPitchVariable | Platform::FontFamilySwiss)
            : static_cast<uint8_t>(Platform::FontPitchFixed | Platform::FontFamilyModern);
    description.faceName = Platform::ansiToUtf16(faceName);
    return Platform::createFont(description);
}

} // namespace

Font::Font(const std::string& faceName, int32_t kind, int32_t height, int32_t weight)
    : font_(makeFont(faceName, kind, height, weight))
{
    if (font_ == nullptr) {
        // When the constructor throws, the destructor does not run, so deleteObject there sees
        // only a font that was created.
        SecurityApi::raise<SecurityApi::SimpleException>(
            kSource, "Error in CreateFont (errorCode=" +
                         std::to_string(Platform::getLastWindowError()) + ")");
    }
}

Font::~Font()
{
    Platform::deleteObject(font_);
}

} // namespace ZeroradaRudazazUdozar
