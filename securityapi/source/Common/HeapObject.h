#pragma once

#include <atomic>
#include <cstdint>

namespace SecurityApi {

class HeapObjectWeakPtrGuard;

// Intrusively reference-counted base of every shared object. The count starts
// at 1: the creator's first HeapObjectPtr adopts that reference. Unless it is
// built "without guard", the object carries a guard whose alive flag weak
// pointers test; the guard outlives the object while weak pointers hold it.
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

    int32_t getReferenceCount() const noexcept { return count_.load(std::memory_order_acquire); }
    HeapObjectWeakPtrGuard* getGuard() const noexcept { return guard_; }

private:
    mutable std::atomic<int32_t> count_;
    HeapObjectWeakPtrGuard* guard_; // one counted reference, or null
};

// The guard of a HeapObject. Its alive flag is 1 until the guarded object's
// base destructor clears it.
class HeapObjectWeakPtrGuard final : public HeapObject {
public:
    HeapObjectWeakPtrGuard() : HeapObject(1) {}

    bool isAlive() const noexcept { return alive_.load(std::memory_order_acquire) == 1; }
    void markDead() noexcept { alive_.store(0, std::memory_order_release); }

private:
    std::atomic<uint8_t> alive_{1};
};

} // namespace SecurityApi
