/*
 * Writes a block of RGB bytes to a PNG file through libpng. The arguments are checked before the
 * file is opened, so a refused call leaves an existing file untouched.
 */
#include "engine/RgbPngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace Platform {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Frees both structures on every return; libpng accepts either pointer still being null.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

} // namespace

bool writeRgbPngFile(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb)
{
    if (width <= 0 || height <= 0 || rgb == nullptr) {
        return false;
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    // Declared after `file`, so it is destroyed before the file is closed.
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writer.png == nullptr) {
        return false;
    }
    writer.info = png_create_info_struct(writer.png);
    if (writer.info == nullptr) {
        return false;
    }
    // Built before setjmp, so that a jump back skips no destructor and the vector is still
    // released on return.
    std::vector<png_bytep> rowPointers(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        // libpng only reads the rows it writes.
        rowPointers[static_cast<size_t>(y)] =
            const_cast<png_bytep>(rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
    }
    // libpng reports its failures by a long jump back here.
    if (setjmp(png_jmpbuf(writer.png)) != 0) {
        return false;
    }
    png_init_io(writer.png, file.get());
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(writer.png, writer.info, rowPointers.data());
    png_write_png(writer.png, writer.info, PNG_TRANSFORM_IDENTITY, nullptr);
    // Buffered bytes may reach the disk only here, so a full disk shows up as false; the result of
    // the later close is not looked at.
    return std::fflush(file.get()) == 0;
}

} // namespace Platform
