/*
 * Loads the font engine from a given folder and checks that the process-wide engine is the very
 * object that module holds, and that a folder without the module ends in FontEngineUnavailable.
 */
#include "platform/FontEngineModule.h"

#include "support/DejaVuFonts.h"

#include <gtest/gtest.h>

#include <string>

using namespace Platform;

// The window system's fonts come from the module beside its library: the
// same engine as loading that file by hand gives.
TEST(FontEngineModule, TheEngineIsTheModuleBesideTheWindowSystem)
{
    ZsTest::useDejaVuFontsOnly();
    FontEngineModule& beside = FontEngineModule::load(ZS_WINDOW_SYSTEM_DIR "/");
    // Compares addresses, so a second engine that merely behaves the same would fail.
    EXPECT_EQ(&FontEngine::instance(), &beside.fontEngine());
    FontDescription description;
    description.height = 16;
    const std::shared_ptr<const ResolvedFont> font = FontEngine::instance().resolve(description);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->metrics.height, 16);
    EXPECT_GT(FontEngine::instance().width(*font, u"Zantrel"), 0);
}

TEST(FontEngineModule, AMissingModuleIsAClearFailure)
{
    try {
        FontEngineModule::load("/nonexistent/folder/");
        // Reached only if load returns without throwing; without this line the test would pass in
        // that case, as the checks stand in the catch block.
        ADD_FAILURE() << "a missing module was loaded";
    } catch (const FontEngineUnavailable& failure) {
        const std::string what = failure.what();
        EXPECT_NE(what.find("The font module libzs_fontengine.so cannot be loaded"),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find("/nonexistent/folder/libzs_fontengine.so"), std::string::npos) << what;
    }
}
