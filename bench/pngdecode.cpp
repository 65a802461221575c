// Decoding the PNG images of a look archive: PngImage::decode beside
// libpng's simplified API reading the same bytes to RGBA. The images are
// button parts and a background of the sizes a look brings.
#include "DrawnDialog/PngImage.h"

#include "Common/Values/ByteArray.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <vector>

namespace {

// An RGBA gradient as a PNG file, written by libpng itself.
std::vector<unsigned char> pngFile(int32_t width, int32_t height)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            unsigned char* p = rgba.data() + 4 * (static_cast<size_t>(y) * width + x);
            p[0] = static_cast<unsigned char>(x * 7);
            p[1] = static_cast<unsigned char>(y * 5);
            p[2] = static_cast<unsigned char>((x + y) * 3);
            p[3] = static_cast<unsigned char>(255 - (x % 64));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<unsigned char> file(size);
    png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr);
    file.resize(size);
    return file;
}

// Left, middle and right parts of three button looks and one background.
const std::vector<std::vector<unsigned char>>& archiveImages()
{
    static const std::vector<std::vector<unsigned char>> images = [] {
        std::vector<std::vector<unsigned char>> made;
        for (int i = 0; i < 3; ++i) {
            made.push_back(pngFile(6, 28));
            made.push_back(pngFile(12, 28));
            made.push_back(pngFile(6, 28));
        }
        made.push_back(pngFile(480, 320));
        return made;
    }();
    return images;
}

int64_t totalBytes()
{
    int64_t total = 0;
    for (const auto& file : archiveImages()) {
        total += static_cast<int64_t>(file.size());
    }
    return total;
}

void BM_PngImageDecode(benchmark::State& state)
{
    std::vector<SecurityApi::ByteArray> files;
    for (const auto& file : archiveImages()) {
        files.emplace_back(file.data(), static_cast<uint32_t>(file.size()));
    }
    for (auto _ : state) {
        for (const SecurityApi::ByteArray& file : files) {
            benchmark::DoNotOptimize(ZeroradaRudazazUdozar::PngImage::decode(file));
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes());
}

void BM_LibpngSimplifiedRgba(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& file : archiveImages()) {
            // Each copy as the decoder gets it: the bytes of an archive entry.
            SecurityApi::ByteArray bytes(file.data(), static_cast<uint32_t>(file.size()));
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            png_image_begin_read_from_memory(&image, bytes.get(), bytes.size());
            image.format = PNG_FORMAT_RGBA;
            std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
            png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
            benchmark::DoNotOptimize(rgba.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes());
}

} // namespace

BENCHMARK(BM_PngImageDecode);
BENCHMARK(BM_LibpngSimplifiedRgba);
BENCHMARK_MAIN();
