/*
 * Turns PNG bytes into 8-bit RGBA pixels through libpng and joins such images side by side. decode
 * sets up a PngReader, which serves libpng both as byte source and as the place for its error
 * text, and leaves the reading to readImage. A libpng complaint jumps back into readImage, which
 * returns false, and decode then throws with the stored text. Whatever needs a destructor
 * therefore lives in decode, outside the frames that the jump skips. appendRight relies on the
 * layout decode has checked: four channels and rows without padding.
 */
#include "PngImage.h"

#include "Common/Exceptions/Raise.h"
#include "PngAccessException.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"pluginhost/DrawnDialog/PngImage"};

// What the libpng callbacks share with the decoder. libpng is C: its
// errors and warnings jump back to the decoder, which then throws.
struct PngReader {
    // Borrowed from the caller of decode, so those bytes must outlive the reader.
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    std::string failure;
    png_structp png = nullptr;
    png_infop info = nullptr;

    // Also frees the libpng structures when decode throws. info may still be null if its creation
    // failed, and is then left out.
    ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

[[noreturn]] void fail(png_structp png, const char* message)
{
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    // Stored before the jump, because the message may lie in a buffer of a libpng frame that the
    // jump abandons.
    reader->failure = message != nullptr ? message : "";
    png_longjmp(png, 1);
}

void onError(png_structp png, png_const_charp message)
{
    fail(png, message);
}

// A warning fails the decoding like an error.
void onWarning(png_structp png, png_const_charp message)
{
    fail(png, message);
}

void readBytes(png_structp png, png_bytep buffer, png_size_t count)
{
    if (png == nullptr) {
        return; // nothing to report to
    }
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (buffer == nullptr) {
        fail(png, "png_read_data called with buf == NULL");
    }
    if (reader == nullptr) {
        fail(png, "png_read_data called with png->io_ptr == NULL");
    }
    // position never passes size, so the subtraction cannot wrap, while position + count could.
    // With size 100 and position 96, a request for 8 bytes finds 4 left and fails.
    if (reader->size - reader->position < count) {
        fail(png, "Unexpected End of Data");
    }
    std::memcpy(buffer, reader->data + reader->position, count);
    reader->position += count;
}

// Describes the pixels as libpng delivers them after all conversions, not as the file stores them.
struct Decoded {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    size_t rowSize = 0;
};

// The steps that libpng may leave by a jump; true on success. Every object
// touched after the jump point lives in the reader or the caller.
bool readImage(PngReader& reader, Decoded& decoded, SecurityApi::ByteArray& pixels,
               std::vector<png_bytep>& rows)
{
    png_structp png = reader.png;
    png_infop info = reader.info;
    // Gives 0 on the direct call and 1 when fail() jumps here, with the reason then in
    // reader.failure. The jump point must be set before the libpng calls below, since each of them
    // may fail.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, &reader, readBytes);
    // Sides beyond the maximum fail in the header, before any row memory.
    png_set_user_limits(png, PngImage::MaximumSide, PngImage::MaximumSide);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    // From here on the conversions bring every PNG colour type to four 8-bit channels, the one
    // layout that decode accepts.
    if (bitDepth == 16) {
        png_set_scale_16(png);
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_expand(png);
    }
    if (bitDepth < 8) {
        png_set_expand(png);
    }
    png_set_packing(png);
    // Turns a transparent colour or palette transparency into a real alpha channel, which the
    // filler below then leaves alone.
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_expand(png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // Gives images without alpha a fourth byte of 255, which makes them fully opaque.
    png_set_filler(png, 255, PNG_FILLER_AFTER);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma) != 0) {
        // Only files that state their gamma are corrected. A file gamma of 0.45455 times 2.2 is
        // about 1, so such pixels stay practically as they are.
        png_set_gamma(png, 2.2, fileGamma);
    }
    // Interlaced rows are put together by libpng, which otherwise warns.
    png_set_interlace_handling(png);
    // Must follow the conversion requests and precede the size queries, which otherwise describe
    // the stored format: a row of 10 RGB pixels would count 30 bytes instead of the 40 delivered.
    png_read_update_info(png, info);
    decoded.width = static_cast<int32_t>(png_get_image_width(png, info));
    decoded.height = static_cast<int32_t>(png_get_image_height(png, info));
    // At the side limit a row takes 4096 * 4 = 16384 bytes and the image 67108864, so the total
    // also fits the 32-bit size of the byte array.
    decoded.rowSize = png_get_rowbytes(png, info);
    decoded.channels = png_get_channels(png, info);
    // Sizes in size_t: with the side limit they stay far below its range.
    // The rows are read straight into the image's own bytes.
    pixels = SecurityApi::ByteArray(
        static_cast<uint32_t>(static_cast<size_t>(decoded.height) * decoded.rowSize), 0);
    rows.resize(static_cast<size_t>(decoded.height));
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y] = pixels.get() + y * decoded.rowSize;
    }
    png_read_image(png, rows.data());
    // Reads the chunks after the pixels as well, so a file cut off behind its image data still
    // fails.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

// The pixels must hold height rows of width * 4 bytes each, as the row size is derived from the
// width and not passed in.
PngImage::PngImage(int32_t width, int32_t height, SecurityApi::ByteArray pixels)
    : height_(height), width_(width), channels_(4), rowSize_(width * 4), pixels_(std::move(pixels))
{
}

SecurityApi::HeapObjectPtr<PngImage> PngImage::decode(const SecurityApi::ByteArray& bytes)
{
    PngReader reader;
    reader.data = bytes.get();
    reader.size = bytes.size();
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
    if (reader.png == nullptr) {
        SecurityApi::raise<PngAccessException>(kSource, "Calling png_create_read_struct failed");
    }
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) {
        SecurityApi::raise<PngAccessException>(kSource, "Calling png_create_info_struct failed");
    }
    // These three outlive a jump inside readImage and are destroyed normally when the exception
    // leaves this method.
    Decoded decoded;
    SecurityApi::ByteArray pixels;
    std::vector<png_bytep> rows;
    if (!readImage(reader, decoded, pixels, rows)) {
        SecurityApi::raise<PngAccessException>(kSource, reader.failure);
    }
    if (decoded.channels != 4 || decoded.rowSize != static_cast<size_t>(decoded.width) * 4) {
        SecurityApi::raise<PngAccessException>(kSource, "Unexpected pixel layout");
    }
    auto image =
        SecurityApi::makeHeapObject<PngImage>(decoded.width, decoded.height, std::move(pixels));
    // The constructor leaves encoded_ empty; an image has it only from here or through clone,
    // until appendRight drops it.
    image->encoded_ = bytes;
    return image;
}

SecurityApi::HeapObjectPtr<PngImage> PngImage::clone() const
{
    auto copy = SecurityApi::makeHeapObject<PngImage>(width_, height_, pixels_);
    copy->encoded_ = encoded_;
    copy->channels_ = channels_;
    copy->rowSize_ = rowSize_;
    return copy;
}

bool PngImage::appendRight(const SecurityApi::HeapObjectPtr<PngImage>& other, int32_t count)
{
    // Nothing to append counts as success, and the image keeps its encoded bytes.
    if (!other || count <= 0 || other->width_ == 0 || other->height_ == 0) {
        return true;
    }
    // In 64 bits: a count read from a look setting may be anything.
    const int64_t newWidth = static_cast<int64_t>(width_) +
                             static_cast<int64_t>(count) * static_cast<int64_t>(other->width_);
    if (newWidth > MaximumComposedWidth) {
        return false;
    }
    const int32_t newHeight = std::max(height_, other->height_);
    // For example, 10 pixels plus 3 copies of 4 give a width of 22 and rows of 88 bytes: 40 of its
    // own, then three times 16.
    const size_t newRowSize = static_cast<size_t>(newWidth) * 4;
    SecurityApi::ByteArray composed(static_cast<uint32_t>(newRowSize * newHeight), 0);
    unsigned char* target = composed.get();
    const size_t ownRow = static_cast<size_t>(rowSize_);
    const size_t otherRow = static_cast<size_t>(other->rowSize_);
    for (int32_t y = 0; y < newHeight; ++y) {
        unsigned char* out = target + static_cast<size_t>(y) * newRowSize;
        if (y < height_) {
            std::memcpy(out, pixels_.get() + static_cast<size_t>(y) * ownRow, ownRow);
        }
        // Moves on even where this image has no such row, so the copies start in the same column
        // on every row and the gap keeps its zeros.
        out += ownRow;
        for (int32_t i = 0; i < count; ++i) {
            if (y < other->height_) {
                std::memcpy(out, other->pixels_.get() + static_cast<size_t>(y) * otherRow,
                            otherRow);
            }
            out += otherRow;
        }
    }
    // The encoded bytes no longer match the pixels. The members change only now, after all
    // copying, so an image can also be appended to itself.
    encoded_.reset();
    width_ = static_cast<int32_t>(newWidth);
    height_ = newHeight;
    rowSize_ = static_cast<int32_t>(newRowSize);
    channels_ = 4;
    pixels_ = std::move(composed);
    return true;
}

} // namespace ZeroradaRudazazUdozar
