/*
 * Checks that the text class zeroes its memory before letting go of it. The text runs on an
 * allocator that copies each block into a shared list at the moment of freeing, so the tests can
 * inspect bytes that are no longer theirs to read.
 */
#include "DrawnDialog/SecretText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ZeroradaRudazazUdozar::BasicSecretText;

namespace {

// The blocks given back, with what they held at that moment.
using Released = std::vector<std::string>;

template <class T> struct WatchingAllocator {
    using value_type = T;

    explicit WatchingAllocator(std::shared_ptr<Released> into) : released(std::move(into)) {}
    template <class U>
    WatchingAllocator(const WatchingAllocator<U>& other) noexcept : released(other.released)
    {
    }

    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* block, size_t count)
    {
        // The copy must precede the freeing, and it takes the full block length, so zeros and
        // unused capacity are recorded too.
        released->emplace_back(reinterpret_cast<const char*>(block), count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }

    // Any instance may free another's block, since all of them draw on std::allocator.
    friend bool operator==(const WatchingAllocator&, const WatchingAllocator&) { return true; }

    std::shared_ptr<Released> released;
};

using WatchedText = BasicSecretText<WatchingAllocator<char>>;

bool allZeros(const std::string& block)
{
    return block.find_first_not_of('\0') == std::string::npos;
}

class SecretText : public ::testing::Test {
protected:
    std::shared_ptr<Released> released = std::make_shared<Released>();
    std::unique_ptr<WatchedText> text =
        std::make_unique<WatchedText>(WatchingAllocator<char>(released));
};

TEST_F(SecretText, AReplacedTextLeavesOnlyZerosBehind)
{
    text->assign("4711");
    text->assign("0815");
    EXPECT_EQ(text->view(), "0815");
    ASSERT_EQ(released->size(), 1u);
    EXPECT_EQ(released->at(0).size(), 4u);
    EXPECT_TRUE(allZeros(released->at(0)));
}

TEST_F(SecretText, AReleasedOrClearedTextLeavesOnlyZerosBehind)
{
    text->assign("4711");
    text->clear();
    EXPECT_TRUE(text->empty());
    text->assign("123456");
    // The fixture holds the list as well, so it survives the text and its allocator.
    text = nullptr;
    ASSERT_EQ(released->size(), 2u);
    for (const std::string& block : *released) {
        EXPECT_TRUE(allZeros(block));
    }
}

TEST_F(SecretText, GrowingGivesTheOldBufferBackWiped)
{
    // The text goes from "12" to "12345" to "012345"; at least one old block must come back, but
    // how many is left open.
    text->assign("12");
    text->insert(2, "345");
    text->insert(0, "0");
    EXPECT_EQ(text->view(), "012345");
    ASSERT_FALSE(released->empty());
    for (const std::string& block : *released) {
        EXPECT_TRUE(allZeros(block));
    }
}

TEST_F(SecretText, ShrinkingWipesThePartGivenUp)
{
    text->assign("123456");
    text->erase(1, 3);
    EXPECT_EQ(text->view(), "156");
    // The buffer still holds six bytes; the three after the text are its.
    const char* buffer = text->view().data();
    // Erasing three characters from index 1 leaves "156" at the front; bytes 3 to 5 held "456"
    // before.
    EXPECT_EQ(std::string(buffer + 3, 3), std::string(3, '\0'));
    EXPECT_TRUE(released->empty());
}

} // namespace
