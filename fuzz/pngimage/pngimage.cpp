// The PNG images of the look parameters "PluginGui". Decoding either
// refuses the bytes with PngAccessException or gives an RGBA image within
// the side limit whose pixels fill exactly height rows of width x 4 bytes;
// a clone is equal to it and composing it side by side keeps the rows.

#include "DrawnDialog/PngImage.h"
#include "DrawnDialog/PngAccessException.h"

#include "support/FuzzCheck.h"

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HeapObjectPtr<PngImage> image;
    const auto failure = ZsFuzz::ownFailureOf("decoding a PNG image", [&] {
        image = PngImage::decode(ByteArray(data, static_cast<uint32_t>(size)));
    });
    if (failure) {
        ZsFuzz::check(failure->is(PngAccessException::Name),
                      "decoding fails only with PngAccessException");
        return 0;
    }
    ZsFuzz::check(image->getWidth() > 0 && image->getWidth() <= PngImage::MaximumSide &&
                      image->getHeight() > 0 && image->getHeight() <= PngImage::MaximumSide,
                  "a decoded image has sides within the limit");
    ZsFuzz::check(image->getChannels() == 4 && image->getRowSize() == image->getWidth() * 4,
                  "a decoded image has RGBA rows");
    ZsFuzz::check(image->getPixels().size() == static_cast<uint32_t>(image->getHeight()) *
                                                   static_cast<uint32_t>(image->getRowSize()),
                  "the pixels fill the rows exactly");
    const HeapObjectPtr<PngImage> copy = image->clone();
    ZsFuzz::check(copy->getPixels() == image->getPixels(), "a clone has the same pixels");
    if (image->getWidth() * 3 <= PngImage::MaximumComposedWidth) {
        ZsFuzz::check(copy->appendRight(image, 2), "two copies fit beside the image");
        const size_t row = static_cast<size_t>(image->getRowSize());
        for (int32_t y = 0; y < image->getHeight(); ++y) {
            const unsigned char* source = image->getPixels().get() + y * row;
            const unsigned char* composed = copy->getPixels().get() + y * 3 * row;
            ZsFuzz::check(std::memcmp(composed + 2 * row, source, row) == 0,
                          "the last copy holds the image's row");
        }
    }
    return 0;
}
