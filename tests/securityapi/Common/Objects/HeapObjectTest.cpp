/*
 * Exercises the reference-counted object model: strong pointers that destroy an object with its
 * last reference, weak pointers that learn of its end through a shared guard, a growing array that
 * can hold counted pointers, and callbacks that refer to their owner weakly. Small helper classes
 * make lifetimes visible by writing to a log or counter that belongs to the test and outlives the
 * object. The later tests concern the moment of destruction, first with a callback fired from the
 * owner's own destructor and then with one fired on another thread during the release.
 */
#include "Common/Media/Callback.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Objects/HeapObjectWeakPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace SecurityApi;

namespace {

// Records destruction order into a shared log.
class Tracked : public HeapObject {
public:
    Tracked(std::vector<int>* log, int id) : log_(log), id_(id) {}
    ~Tracked() override { log_->push_back(id_); }
    void hit() { ++hits; }
    void take(int v) { hits += v; }
    int hits = 0;

private:
    // Not owned. The destructor writes through it, so each test declares its log before the
    // pointers that may still destroy an object at the end of the scope.
    std::vector<int>* log_;
    int id_;
};

// Adds nothing but a second type, so conversions up to the base and back down can be tested.
class Derived : public Tracked {
public:
    using Tracked::Tracked;
};

} // namespace

TEST(HeapObject, FreshObjectIsDestroyedByItsOnlyPointer)
{
    std::vector<int> log;
    HeapObjectPtr<Tracked> p = makeHeapObject<Tracked>(&log, 1);
    EXPECT_EQ(p->getReferenceCount(), 1);
    p.release();
    EXPECT_EQ(log, std::vector<int>{1});
    p.release(); // a second release does nothing
    EXPECT_TRUE(p.isNull());
}

TEST(HeapObject, SelfAssignmentKeepsCount)
{
    std::vector<int> log;
    auto p = makeHeapObject<Tracked>(&log, 1);
    HeapObjectPtr<Tracked>& alias = p;
    // Source and target are the same pointer and hold the only reference. Dropping the old
    // reference before taking the new one would destroy the object here.
    p = alias;
    HeapObjectPtr<Tracked> q = p;
    p = q;
    EXPECT_EQ(p->getReferenceCount(), 2);
    EXPECT_TRUE(log.empty());
}

TEST(HeapObject, BaseAndDerivedConversionsCountReferences)
{
    std::vector<int> log;
    HeapObjectPtr<Derived> d = makeHeapObject<Derived>(&log, 7);
    HeapObjectPtr<Tracked> base = d;
    EXPECT_EQ(d->getReferenceCount(), 2);
    // The cast takes a reference of its own instead of taking over the one held by base, hence the
    // count of 3 below.
    HeapObjectPtr<Derived> back = base.cast<Derived>();
    EXPECT_EQ(back.get(), d.get());
    EXPECT_EQ(d->getReferenceCount(), 3);
    d.release();
    base.release();
    EXPECT_TRUE(log.empty());
    back.release();
    EXPECT_EQ(log, std::vector<int>{7});
}

TEST(HeapObject, WeakPointerOutlivesObjectAndKeepsGuard)
{
    std::vector<int> log;
    auto p = makeHeapObject<Tracked>(&log, 1);
    // The extra reference keeps the guard alive after the object is gone, so its count can still
    // be read.
    HeapObjectPtr<HeapObjectWeakPtrGuard> guardWatch =
        HeapObjectPtr<HeapObjectWeakPtrGuard>::retain(p->getGuard());
    EXPECT_EQ(guardWatch->getGuard(), nullptr); // the guard has no guard itself
    {
        HeapObjectWeakPtr<Tracked> weak(p);
        HeapObjectWeakPtr<Tracked> copy = weak;
        EXPECT_TRUE(copy.isValid());
        EXPECT_EQ(guardWatch->getReferenceCount(), 4); // object, watch, two weak
        p.release();
        EXPECT_FALSE(weak.isValid());
        EXPECT_EQ(weak.get(), nullptr);
        HeapObjectWeakPtr<Tracked> late = weak; // copy of an invalid weak pointer
        EXPECT_FALSE(late.isValid());
        // The object's own reference is gone, which leaves the watch, weak and copy. late does not
        // add to the count, so copying an invalid weak pointer takes no hold on the guard.
        EXPECT_EQ(guardWatch->getReferenceCount(), 3);
    }
    EXPECT_EQ(guardWatch->getReferenceCount(), 1);
}

TEST(HeapArray, GrowsTwoNPlusTwo)
{
    HeapArray<int> array;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(array.add(i * 10), static_cast<uint32_t>(i));
        capacities.push_back(array.getCapacity());
    }
    // With n elements before the add, the array grows to 2n + 2 as soon as n + 1 reaches the
    // capacity. It goes to 2 at n = 0, to 4 at n = 1, to 8 at n = 3 and to 16 at n = 7.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 4, 4, 8, 8, 8, 8, 16, 16}));
    EXPECT_EQ(array[8], 80);

    HeapArray<std::string> sized(3);
    EXPECT_EQ(sized.getCount(), 3u);
    // Creating the array with 3 elements leaves ten spare slots.
    EXPECT_EQ(sized.getCapacity(), 13u);
}

TEST(HeapArray, HoldsAndReleasesCountedPointersInOrder)
{
    std::vector<int> log;
    {
        HeapArray<HeapObjectPtr<Tracked>> array;
        for (int i = 0; i < 5; ++i) {
            auto p = makeHeapObject<Tracked>(&log, i);
            array.add(p);
            // One reference is held by p and one by the array. p ends with each round, so the
            // array is then the only owner.
            EXPECT_EQ(p->getReferenceCount(), 2);
        }
        // long texts survive reallocation (they are moved, not copied bytewise)
        HeapArray<std::string> texts;
        for (int i = 0; i < 20; ++i) {
            texts.add(std::string(i, 'x'));
        }
        EXPECT_EQ(texts[19], std::string(19, 'x'));
        // The array has reallocated several times by now, and moving its pointers must not have
        // dropped an object.
        EXPECT_TRUE(log.empty());
    }
    // Leaving the block destroyed the array, which released its elements from index 0 upwards.
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Callback, DoesNothingOnceOwnerIsGoneOrReset)
{
    std::vector<int> log;
    auto owner = makeHeapObject<Tracked>(&log, 1);
    auto none = makeCallback<Tracked, NullType>(owner.get(), &Tracked::hit);
    auto withArg = makeCallback<Tracked, int>(owner.get(), &Tracked::take);
    none->invoke();
    withArg->invoke(5);
    // hit added 1 and take added 5.
    EXPECT_EQ(owner->hits, 6);
    withArg->reset();
    withArg->invoke(5);
    EXPECT_EQ(owner->hits, 6);
    // Neither callback counts as an owner, so this release destroys the object although both
    // callbacks still exist.
    owner.release();
    none->invoke(); // must not touch the dead owner
    EXPECT_EQ(log, std::vector<int>{1});
}

namespace {

// Fires a weak callback to itself from its own destructor, as an owner does
// that notifies its listeners while it is torn down.
class SelfNotifying : public HeapObject {
public:
    explicit SelfNotifying(int* destructions)
        : destructions_(destructions),
          callback_(makeCallback<SelfNotifying, NullType>(this, &SelfNotifying::hit))
    {
    }
    ~SelfNotifying() override
    {
        ++*destructions_;
        // The members still exist while the destructor body runs, so the callback can be used, but
        // the reference count has already reached its end. If invoke took and dropped a reference
        // now, the count would run out a second time and the destructor would run again.
        callback_->invoke();
    }
    void hit() { ++hits; }
    int hits = 0;

private:
    // Points to a counter outside the object, because it has to be read after the destruction.
    int* destructions_;
    HeapObjectPtr<Callback<NullType>> callback_;
};

class Counter : public HeapObject {
public:
    void hit() { hits.fetch_add(1, std::memory_order_relaxed); }
    // Atomic because one thread increments it while another reads it.
    std::atomic<int> hits{0};
};

} // namespace

TEST(Callback, FiredFromTheOwnersDestructorDoesNotReviveIt)
{
    int destructions = 0;
    auto owner = makeHeapObject<SelfNotifying>(&destructions);
    owner.release();
    // A value of 2 would mean that the callback had revived the owner and destroyed it again.
    EXPECT_EQ(destructions, 1);
}

TEST(HeapObject, WeakLockFailsOnceTheLastReferenceIsGone)
{
    int destructions = 0;
    auto owner = makeHeapObject<SelfNotifying>(&destructions);
    const HeapObjectWeakPtr<SelfNotifying> weak(owner);
    {
        const HeapObjectPtr<SelfNotifying> locked = weak.lock();
        ASSERT_EQ(locked.get(), owner.get());
        EXPECT_EQ(owner->getReferenceCount(), 2);
    }
    // A successful attempt leaves a reference that the caller has to give back, as the next line
    // does.
    EXPECT_TRUE(owner->tryAddReference());
    owner->dropReference();
    EXPECT_EQ(owner->getReferenceCount(), 1);
    owner.release();
    EXPECT_EQ(destructions, 1);
    EXPECT_TRUE(weak.lock().isNull());
}

// The owner's last release on one thread races with the weak callback fired
// on another: the callback either runs on a living owner or does nothing.
// Under AddressSanitizer a reference taken on a dying owner shows as a
// use after free or a double destruction.
TEST(Callback, FiredOnAnotherThreadWhileTheOwnerIsReleased)
{
    constexpr int kRounds = 500;
    for (int round = 0; round < kRounds; ++round) {
        auto owner = makeHeapObject<Counter>();
        auto callback = makeCallback<Counter, NullType>(owner.get(), &Counter::hit);
        std::atomic<bool> firing{false};
        std::atomic<bool> released{false};
        std::thread other([&] {
            callback->invoke();
            firing.store(true);
            while (!released.load()) {
                callback->invoke();
            }
            // The release has finished by now, so this call meets an owner that is gone and must
            // do nothing.
            callback->invoke();
        });
        // Waits until the first invoke has returned on the other thread, so at least one hit is
        // certain before the owner is released.
        while (!firing.load()) {
            std::this_thread::yield();
        }
        EXPECT_GE(owner->hits.load(), 1);
        owner.release();
        released.store(true);
        // The thread uses this round's locals by reference and must end before they do.
        other.join();
    }
}
