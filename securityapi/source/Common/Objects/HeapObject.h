#pragma once

#include <atomic>
#include <cstdint>

namespace SecurityApi {

class HeapObjectWeakPtrGuard;

// Intrusively reference-counted base of every shared object. The count starts
// at 1: the creator's first HeapObjectPtr adopts that reference. Unless it is
// built "without guard", the object carries a guard whose alive flag weak
// pointers test; the guard outlives the object while weak pointers hold it.
//
// A guarded object keeps its count in the guard, so that a weak pointer can
// take a reference (tryAddReference) without touching the object's memory,
// which another thread may be freeing at that very moment.
class HeapObject {
public:
    explicit HeapObject(int32_t withoutGuard = 0);
    virtual ~HeapObject();

    HeapObject(const HeapObject&) = delete;
    HeapObject& operator=(const HeapObject&) = delete;

    // Interlocked increment of the count. Used by HeapObjectPtr and by objects
    // that hand a reference to themselves to another owner.
    void addReference() const noexcept;
    // Interlocked decrement; destroys the object when the count reaches 0.
    void dropReference() const noexcept;
    // Adds a reference only while the count is above 0; false once the last
    // reference has gone (the object is being or has been destroyed). A
    // reference taken from 0 would run the destructor a second time.
    [[nodiscard]] bool tryAddReference() const noexcept;

    int32_t getReferenceCount() const noexcept;
    HeapObjectWeakPtrGuard* getGuard() const noexcept { return guard_; }

private:
    friend class HeapObjectWeakPtrGuard;

    std::atomic<int32_t>& counter() const noexcept;
    static bool incrementWhilePositive(std::atomic<int32_t>& count) noexcept;

    mutable std::atomic<int32_t> count_; // the count of an object without guard
    HeapObjectWeakPtrGuard* guard_;      // one counted reference, or null
};

// The guard of a HeapObject. Its alive flag is 1 until the guarded object's
// base destructor clears it. It also holds the guarded object's count (its
// own count is that of the weak pointers and the object holding it).
class HeapObjectWeakPtrGuard final : public HeapObject {
public:
    HeapObjectWeakPtrGuard() : HeapObject(1) {}

    bool isAlive() const noexcept { return alive_.load(std::memory_order_acquire) == 1; }
    void markDead() noexcept { alive_.store(0, std::memory_order_release); }

    // Adds a reference to the guarded object while its count is above 0.
    [[nodiscard]] bool tryAddObjectReference() noexcept
    {
        return incrementWhilePositive(objectCount_);
    }

private:
    friend class HeapObject;

    std::atomic<uint8_t> alive_{1};
    std::atomic<int32_t> objectCount_{1};
};

} // namespace SecurityApi
