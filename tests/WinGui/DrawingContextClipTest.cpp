/*
 * Checks the clip region calls of a drawing context on two kinds of device. On a memory context a
 * region is read, narrowed, removed and put back; on a recording printer without a raster each
 * call must throw with its own message.
 */
#include "DrawingContext.h"

#include "Common/Exceptions/SimpleException.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "platform/Gdi.h"
#include "platform/WindowSystem.h"
#include "support/RecordingPrintDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::makeHeapObject;

namespace {

TEST(DrawingContextClip, AClipRegionIsCopiedNarrowedAndPutBack)
{
    // A memory context needs a bitmap to draw on. The one it had before is kept in first for the
    // clean-up.
    Platform::DeviceContext* memory = Platform::createCompatibleDc(nullptr);
    const Platform::GdiObject bitmap = Platform::createCompatibleBitmap(memory, 10, 10);
    const Platform::GdiObject first = Platform::selectObject(memory, bitmap);
    {
        // The inner scope ends the drawing context before the device context under it is deleted.
        auto context = makeHeapObject<DrawingContext>(nullptr, memory);
        EXPECT_FALSE(context->getClipRegion());
        context->intersectClip(2, 3, 4, 5);
        // The saved region must be a copy of its own, since it is set again after the clip has
        // been removed.
        const auto saved = context->getClipRegion();
        ASSERT_TRUE(saved);
        Platform::DeviceRect box;
        EXPECT_EQ(Platform::getRegionBox(saved->get(), box), Platform::RegionSimple);
        // The clip is given as position and size but read back as edges: 2 + 4 = 6 and 3 + 5 = 8.
        EXPECT_EQ(box, (Platform::DeviceRect{2, 3, 6, 8}));
        context->setClipRegion(nullptr);
        EXPECT_FALSE(context->getClipRegion());
        context->setClipRegion(saved);
        ASSERT_TRUE(context->getClipRegion());
    }
    // The old bitmap goes back in first, because GDI does not delete a bitmap that is still
    // selected.
    Platform::selectObject(memory, first);
    Platform::deleteObject(bitmap);
    Platform::deleteDc(memory);
}

TEST(DrawingContextClip, AContextWithoutRasterFailsEachClipCallWithItsText)
{
    Platform::RecordingPrintDevice printer(std::make_shared<Platform::PrintRecording>());
    auto context = makeHeapObject<DrawingContext>(nullptr, &printer);
    const std::string code = std::to_string(Platform::WindowErrorInvalidHandle) + ")";
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { context->getClipRegion(); }, "Error in GetClipRgn (errorCode=" + code},
        {[&] { context->intersectClip(0, 0, 1, 1); },
         "Error in IntersectClipRect (errorCode=" + code},
        {[&] { context->setClipRegion(nullptr); }, "Error in SelectClipRng (errorCode=" + code},
    };
    for (const auto& [call, text] : cases) {
        try {
            call();
            // Records the failure without leaving the test, so the remaining calls are still
            // tried.
            ADD_FAILURE() << "no exception for " << text;
        } catch (const SecurityApi::SimpleException& e) {
            EXPECT_EQ(e.getMessage(), text);
        }
    }
}

} // namespace
