#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Objects/HeapObjectWeakPtr.h"

#include <gtest/gtest.h>

using namespace SecurityApi;

namespace {

class Mode : public HeapObject {};

} // namespace

// Page buttons assign and copy weak references to their mode freely; these
// must neither keep the mode alive nor lose track of it.
TEST(WeakModeReference, SelfAssignmentKeepsValidityAndGuardCount)
{
    auto mode = makeHeapObject<Mode>();
    HeapObjectWeakPtr<Mode> weak(mode);
    const auto guard = HeapObjectPtr<HeapObjectWeakPtrGuard>::retain(mode->getGuard());
    const int32_t before = guard->getReferenceCount();
    const HeapObjectWeakPtr<Mode>& alias = weak;
    weak = alias;
    EXPECT_TRUE(weak.isValid());
    EXPECT_EQ(weak.get(), mode.get());
    EXPECT_EQ(guard->getReferenceCount(), before);
}

TEST(WeakModeReference, AssigningAnInvalidReferenceClearsTheTarget)
{
    auto first = makeHeapObject<Mode>();
    auto second = makeHeapObject<Mode>();
    HeapObjectWeakPtr<Mode> dead(first);
    HeapObjectWeakPtr<Mode> target(second);
    first.release();
    target = dead;
    EXPECT_FALSE(target.isValid());
    EXPECT_EQ(target.get(), nullptr);
    // The second mode no longer has a weak holder beside its own guard count.
    EXPECT_EQ(second->getGuard()->getReferenceCount(), 1);
}
