/*
 * Decodes small PNG files from the test data and compares size, pixels and error texts with known
 * values, then joins images side by side and checks the result byte by byte. Decoded images are
 * always expected as four bytes per pixel, whatever the file's own format. The helpers read the
 * files, copy pixels into vectors for comparison and build one-coloured images for the appending
 * tests.
 */
#include "DrawnDialog/PngImage.h"
#include "DrawnDialog/PngAccessException.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

ByteArray fixture(const std::string& name)
{
    const std::string bytes =
        ZsTest::readTestFile(std::filesystem::path(ZS_DRAWN_TEST_DATA) / name);
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value; the name
    // in the message tells which file is missing.
    EXPECT_FALSE(bytes.empty()) << name;
    return ByteArray(bytes);
}

std::vector<unsigned char> pixelsOf(const PngImage& image)
{
    const ByteArray& p = image.getPixels();
    return std::vector<unsigned char>(p.get(), p.get() + p.size());
}

// The peak resident size of the process in KiB.
long peakResidentKiB()
{
    rusage usage{};
    // Linux gives ru_maxrss in KiB. It is a peak and does not fall again, so memory taken and
    // freed inside a call still shows.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A width x height image whose every pixel is the value.
HeapObjectPtr<PngImage> solid(int32_t width, int32_t height, unsigned char value)
{
    // Four bytes per pixel, all with the same value, the alpha byte included.
    return makeHeapObject<PngImage>(width, height,
                                    ByteArray(static_cast<uint32_t>(width * height * 4), value));
}

TEST(PngImage, EveryKindOfFileDecodesToRgbaRows)
{
    struct Case {
        const char* file;
        int32_t width;
        int32_t height;
        std::vector<unsigned char> firstPixels;
    };
    const Case cases[] = {
        {"gray-1x1.png", 1, 1, {128, 128, 128, 255}},
        {"palette-trns.png", 3, 1, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255}},
        {"gray-16bit.png", 2, 1, {0, 0, 0, 255, 255, 255, 255, 255}},
        {"rgba-9x9.png", 9, 9, {0, 0, 100, 255, 28, 0, 100, 235}},
    };
    for (const Case& c : cases) {
        const HeapObjectPtr<PngImage> image = PngImage::decode(fixture(c.file));
        EXPECT_EQ(image->getWidth(), c.width) << c.file;
        EXPECT_EQ(image->getHeight(), c.height) << c.file;
        EXPECT_EQ(image->getChannels(), 4) << c.file;
        EXPECT_EQ(image->getRowSize(), c.width * 4) << c.file;
        const std::vector<unsigned char> pixels = pixelsOf(*image);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(c.width * c.height * 4)) << c.file;
        // Compares as many bytes as the case lists: for the 9 by 9 image that is the first two
        // pixels out of 81.
        EXPECT_EQ(std::vector<unsigned char>(pixels.begin(),
                                             pixels.begin() +
                                                 static_cast<ptrdiff_t>(c.firstPixels.size())),
                  c.firstPixels)
            << c.file;
        ASSERT_TRUE(image->getEncodedBytes().has_value());
        // The image keeps the file's bytes unchanged next to the decoded pixels.
        EXPECT_EQ(*image->getEncodedBytes(), fixture(c.file));
    }
}

TEST(PngImage, AnInterlacedFileGivesTheSamePixelsAsAPlainOne)
{
    const HeapObjectPtr<PngImage> interlaced = PngImage::decode(fixture("interlaced.png"));
    const HeapObjectPtr<PngImage> plain = PngImage::decode(fixture("rgba-9x9.png"));
    EXPECT_EQ(pixelsOf(*interlaced), pixelsOf(*plain));
}

TEST(PngImage, AFileWithGammaIsCorrectedForTheScreen)
{
    // 1/2.2 in the file against a screen of 2.2: the value stays.
    const HeapObjectPtr<PngImage> image = PngImage::decode(fixture("gamma.png"));
    const std::vector<unsigned char> pixels = pixelsOf(*image);
    // 1/2.2 times 2.2 is 1, so the correction changes nothing; the margin of 1 allows for
    // rounding.
    EXPECT_NEAR(pixels[0], 128, 1);
    EXPECT_EQ(pixels[3], 255);
}

TEST(PngImage, BadBytesFailWithTheReadersMessage)
{
    struct Case {
        ByteArray bytes;
        std::string message; // empty: libpng's own text
    };
    // The second case is a PNG signature with nothing behind it, so the data runs out. The GIF
    // text has enough bytes but the wrong signature, so the message comes from libpng and is
    // merely required not to be empty.
    const Case cases[] = {
        {fixture("cut-short.png"), "Unexpected End of Data"},
        {ByteArray(std::string("\x89PNG\r\n\x1a\n")), "Unexpected End of Data"},
        {ByteArray(std::string("GIF89a this is no PNG")), ""},
        {ByteArray(), "Unexpected End of Data"},
    };
    for (const Case& c : cases) {
        try {
            PngImage::decode(c.bytes);
            ADD_FAILURE() << "no exception";
        } catch (const PngAccessException& e) {
            EXPECT_EQ(e.getName(), "PngAccessException");
            if (!c.message.empty()) {
                EXPECT_EQ(e.getMessage(), c.message);
            } else {
                EXPECT_FALSE(e.getMessage().empty());
            }
        }
    }
}

TEST(PngImage, AHugeDeclaredSizeFailsBeforeAnyLargeAllocation)
{
    const ByteArray huge = fixture("huge-header.png");
    ASSERT_EQ(huge.size(), 68u);
    // Taken after the file has been read, so its own memory does not count.
    const long before = peakResidentKiB();
    EXPECT_THROW(PngImage::decode(huge), PngAccessException);
    // Both sides are in KiB, so the growth allowed is 64 MiB.
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024);
}

TEST(PngImage, AppendingPutsCopiesToTheRightAndPadsShorterParts)
{
    HeapObjectPtr<PngImage> image = solid(2, 1, 7);
    // The width becomes 2 + 3 * 1 = 5 and the height the larger of 1 and 2, which makes rows of 5
    // * 4 = 20 bytes.
    ASSERT_TRUE(image->appendRight(solid(1, 2, 9), 3));
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_EQ(image->getRowSize(), 20);
    // The file's bytes would no longer match the pixels after appending, so none may be offered.
    EXPECT_FALSE(image->getEncodedBytes().has_value());
    std::vector<unsigned char> expected;
    // Row one is 7 7 9 9 9. Row two is 0 0 9 9 9, because the left image has no second row and is
    // filled with zero bytes, which are transparent. Each value stands for the four bytes of a
    // pixel.
    for (const unsigned char v : {7, 7, 9, 9, 9, 0, 0, 9, 9, 9}) {
        expected.insert(expected.end(), 4, v);
    }
    EXPECT_EQ(pixelsOf(*image), expected);
}

TEST(PngImage, NothingOrTooMuchToAppendLeavesTheImageAlone)
{
    struct Case {
        HeapObjectPtr<PngImage> other;
        int32_t count;
        bool result;
    };
    // A null image or a count of zero or less is nothing to do and counts as success; a result
    // that would be too wide is refused.
    const Case cases[] = {
        {nullptr, 3, true},
        {solid(1, 1, 9), 0, true},
        {solid(1, 1, 9), -2, true},
        {solid(4, 1, 9), PngImage::MaximumComposedWidth, false},
        {solid(4, 1, 9), 1 << 30, false}, // 2^32 pixels wide in 32 bits is 0
    };
    for (const Case& c : cases) {
        // A new image for each case, so that one case cannot affect the next.
        HeapObjectPtr<PngImage> image = solid(2, 1, 7);
        EXPECT_EQ(image->appendRight(c.other, c.count), c.result) << c.count;
        EXPECT_EQ(image->getWidth(), 2);
        EXPECT_EQ(pixelsOf(*image), std::vector<unsigned char>(8, 7));
    }
}

TEST(PngImage, AClonePartsFromItsOriginal)
{
    const HeapObjectPtr<PngImage> image = PngImage::decode(fixture("gray-1x1.png"));
    const HeapObjectPtr<PngImage> copy = image->clone();
    // The original is appended to its own copy, so pixels shared between the two would show in the
    // original's width or its kept file bytes.
    ASSERT_TRUE(copy->appendRight(image, 1));
    EXPECT_EQ(copy->getWidth(), 2);
    EXPECT_EQ(image->getWidth(), 1);
    EXPECT_TRUE(image->getEncodedBytes().has_value());
}

} // namespace
