#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Writes `rgb` (rows of width * 3 bytes, top row first) as an 8-bit RGB PNG
// file at `path`; false when it cannot be written.
bool writeRgbPngFile(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb);

} // namespace Platform
