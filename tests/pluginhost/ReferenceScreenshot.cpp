/*
 * Saves the window as a PNG in a temporary folder, reads that file and the stored reference back
 * through the same decoder, and compares them pixel by pixel. In rewrite mode the fresh picture
 * replaces the reference before anything is decoded. A failed ASSERT or the skip leaves only this
 * function, so a caller's later statements still run.
 */
#include "ReferenceScreenshot.h"

#include "DrawnDialog/PngImage.h"

#include "Common/Values/ByteArray.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace ZsTest {

namespace {

bool rewriting()
{
    const char* value = std::getenv("ZS_REWRITE_REFERENCES");
    return value != nullptr && std::string(value) == "1";
}

SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::PngImage>
decodeFile(const std::filesystem::path& path)
{
    return ZeroradaRudazazUdozar::PngImage::decode(SecurityApi::ByteArray(readTestFile(path)));
}

} // namespace

void expectScreenshotMatches(Platform::WindowHandle window, const std::string& referenceName)
{
    TempDir dir;
    const std::filesystem::path shot = dir.path() / referenceName;
    ASSERT_TRUE(Platform::saveWindowScreenshot(window, shot.string()));
    const std::filesystem::path reference =
        std::filesystem::path(ZS_DRAWN_TEST_DATA) / "references" / referenceName;
    if (rewriting()) {
        std::filesystem::copy_file(shot, reference,
                                   std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "reference written: " << reference;
    }
    const auto actual = decodeFile(shot);
    const auto expected = decodeFile(reference);
    ASSERT_EQ(actual->getWidth(), expected->getWidth());
    ASSERT_EQ(actual->getHeight(), expected->getHeight());
    int32_t differing = 0;
    // Each step covers one pixel's four bytes, so a pixel wrong in several channels counts once.
    // The sizes asserted above keep both reads in step.
    for (uint32_t i = 0; i < actual->getPixels().size(); i += 4) {
        differing += std::equal(actual->getPixels().get() + i, actual->getPixels().get() + i + 4,
                                expected->getPixels().get() + i)
                         ? 0
                         : 1;
    }
    EXPECT_EQ(differing, 0) << "pixels differ from " << reference;
}

} // namespace ZsTest
