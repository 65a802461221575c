/*
 * Checks that GDI+ is started at most once per holder and shut down again exactly once, by release
 * or by the holder's destructor. The platform's token count makes this visible, both for the bare
 * holder and for a drawing context.
 */
#include "GdiplusHolder.h"

#include "DrawingContext.h"

#include "Common/Objects/HeapObjectPtr.h"
#include "platform/Gdi.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::makeHeapObject;

namespace {

TEST(GdiplusHolder, OneStartIsShutDownOnceByReleaseOrByTheHolderGoing)
{
    // Tests compare against this starting value, so tokens held elsewhere do not disturb them.
    const int32_t before = Platform::gdiplusTokenCount();
    {
        GdiplusHolder holder;
        holder.release(); // nothing held: nothing happens
        EXPECT_EQ(holder.start(), Platform::GdiplusOk);
        // A second start succeeds but takes no second token.
        EXPECT_EQ(holder.start(), Platform::GdiplusOk);
        EXPECT_TRUE(holder.isHeld());
        EXPECT_EQ(Platform::gdiplusTokenCount(), before + 1);
        holder.release();
        EXPECT_FALSE(holder.isHeld());
        EXPECT_EQ(Platform::gdiplusTokenCount(), before);
        holder.release();
        EXPECT_EQ(Platform::gdiplusTokenCount(), before);
        // Left running on purpose, so that the destructor has something to shut down.
        holder.start();
    }
    EXPECT_EQ(Platform::gdiplusTokenCount(), before);
}

TEST(GdiplusHolder, ADrawingContextShutsItsGdiplusDownWhenItGoes)
{
    Platform::DeviceContext* memory = Platform::createCompatibleDc(nullptr);
    const int32_t before = Platform::gdiplusTokenCount();
    {
        auto context = makeHeapObject<DrawingContext>(nullptr, memory);
        EXPECT_FALSE(context->isGdiplusStarted());
        // Starting twice must still cost one token, which the end of the scope gives back.
        context->startGdiplus();
        context->startGdiplus();
        EXPECT_TRUE(context->isGdiplusStarted());
        EXPECT_EQ(Platform::gdiplusTokenCount(), before + 1);
    }
    EXPECT_EQ(Platform::gdiplusTokenCount(), before);
    Platform::deleteDc(memory);
}

} // namespace
