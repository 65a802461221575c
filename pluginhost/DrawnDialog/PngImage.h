#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Dialog/Optional.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// An image of 8-bit RGBA pixels, rows top to bottom: decoded from a PNG
// file of the look parameters, or composed of such images side by side.
class PngImage : public SecurityApi::HeapObject {
public:
    // Larger sides are refused before any pixel memory is taken: no look
    // needs them, and a few bytes of header could otherwise ask for
    // gigabytes.
    static constexpr int32_t MaximumSide = 4096;
    // The widest composition (a button of many middle parts).
    static constexpr int32_t MaximumComposedWidth = 16384;

    // PngAccessException when libpng cannot read the bytes without an
    // error or a warning.
    static SecurityApi::HeapObjectPtr<PngImage> decode(const SecurityApi::ByteArray& bytes);

    PngImage(int32_t width, int32_t height, SecurityApi::ByteArray pixels);

    SecurityApi::HeapObjectPtr<PngImage> clone() const;
    // Appends `count` copies of the other image to the right; the taller of
    // both sets the height, the shorter leaving zero pixels below. False,
    // with this image unchanged, when the result would be too wide.
    bool appendRight(const SecurityApi::HeapObjectPtr<PngImage>& other, int32_t count);

    const Optional<SecurityApi::ByteArray>& getEncodedBytes() const noexcept { return encoded_; }
    int32_t getHeight() const noexcept { return height_; }
    int32_t getWidth() const noexcept { return width_; }
    int32_t getChannels() const noexcept { return channels_; }
    int32_t getRowSize() const noexcept { return rowSize_; }
    const SecurityApi::ByteArray& getPixels() const noexcept { return pixels_; }

private:
    Optional<SecurityApi::ByteArray> encoded_;
    int32_t height_ = 0;
    int32_t width_ = 0;
    int32_t channels_ = 4;
    int32_t rowSize_ = 0;
    SecurityApi::ByteArray pixels_;
};

} // namespace ZeroradaRudazazUdozar
