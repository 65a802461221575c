// The settings store keeps what the files hold in storage that is zeroed
// before it goes back: the allocator is checked through an upstream that
// looks at every block it takes back (never at freed memory), and the store
// is checked to keep the file's bytes and its values in that storage.
#include "platform/SettingsBuffer.h"
#include "platform/Settings.h"
#include "platform/SettingsDocument.h"

#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

using namespace Platform;

namespace {

// What came back to the upstream allocator.
struct Returns {
    size_t blocks = 0;
    size_t nonZeroBytes = 0;
};

// Counts, for every block it takes back, the bytes that are not zero.
template <class T> class InspectingAllocator {
public:
    using value_type = T;

    explicit InspectingAllocator(Returns* returns) noexcept : returns_(returns) {}
    template <class U>
    InspectingAllocator(const InspectingAllocator<U>& other) noexcept : returns_(other.returns())
    {
    }

    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* block, size_t count) noexcept
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(block);
        ++returns_->blocks;
        returns_->nonZeroBytes += static_cast<size_t>(std::count_if(
            bytes, bytes + count * sizeof(T), [](unsigned char byte) { return byte != 0; }));
        std::allocator<T>().deallocate(block, count);
    }

    Returns* returns() const noexcept { return returns_; }
    friend bool operator==(const InspectingAllocator& a, const InspectingAllocator& b) noexcept
    {
        return a.returns_ == b.returns_;
    }

private:
    Returns* returns_;
};

template <class T> using Inspected = InspectingAllocator<T>;
template <class T> using WipedThenInspected = WipingAllocator<T, InspectingAllocator<T>>;

// A text that grows (each growth gives a block back) and a list of short
// texts that live inside the list's blocks, all gone at the end.
template <template <class> class Allocator> Returns returnsOfSecrets()
{
    Returns returns;
    {
        using Text = std::basic_string<char, std::char_traits<char>, Allocator<char>>;
        const Allocator<char> allocator{InspectingAllocator<char>(&returns)};
        Text text(allocator);
        for (int i = 0; i < 100; ++i) {
            text += "Pkcs12IssuerKey=MIIEpAIBAAKCAQEA";
        }
        const Allocator<Text> listAllocator(allocator);
        std::vector<Text, Allocator<Text>> list(listAllocator);
        for (int i = 0; i < 40; ++i) {
            list.push_back(Text("0123456789", allocator));
        }
        list.push_back(text);
    }
    return returns;
}

} // namespace

TEST(SettingsBuffer, EveryBlockIsZeroedBeforeItGoesBack)
{
    const Returns wiped = returnsOfSecrets<WipedThenInspected>();
    EXPECT_GT(wiped.blocks, 10u);
    EXPECT_EQ(wiped.nonZeroBytes, 0u);
    // The inspection sees what a plain allocator leaves behind.
    const Returns plain = returnsOfSecrets<Inspected>();
    EXPECT_EQ(plain.blocks, wiped.blocks);
    EXPECT_GT(plain.nonZeroBytes, 0u);
}

// The file's bytes, the parsed values (from which readRegistrySecret's query
// copies) and the lists that hold them, and the text the store writes, all
// live in wiping storage.
TEST(SettingsBuffer, TheStoreKeepsTheFileAndItsValuesInWipedStorage)
{
    static_assert(std::is_same_v<SettingsBytes::allocator_type, WipingAllocator<char>>);
    static_assert(std::is_same_v<SettingsWideText::allocator_type, WipingAllocator<char16_t>>);
    static_assert(std::is_same_v<SettingsList<SettingsValue>::allocator_type,
                                 WipingAllocator<SettingsValue>>);
    static_assert(std::is_same_v<decltype(SettingsValue::data), SettingsBytes>);
    static_assert(std::is_same_v<decltype(SettingsKeyEntry::values), SettingsList<SettingsValue>>);
    static_assert(std::is_same_v<std::decay_t<decltype(std::declval<SettingsDocument>().keys())>,
                                 SettingsList<SettingsKeyEntry>>);
    static_assert(
        std::is_same_v<decltype(std::declval<SettingsDocument>().serialize()), SettingsBytes>);

    ZsTest::SettingsSandbox sandbox;
    const std::string file = "[Software\\Quenor\\Zantrel-Sign]\n"
                             "Pkcs12UploadPasswordPart=000102030405060708090A0B0C0D0E0F\n";
    sandbox.writeMachineFile(file);
    SettingsBytes bytes;
    ASSERT_TRUE(readSettingsFile(settingsFilePath(SettingsHive::LocalMachine), bytes));
    EXPECT_EQ(std::string_view(bytes), file);
    // A missing file reads as empty.
    bytes = "left over";
    EXPECT_TRUE(readSettingsFile(settingsFilePath(SettingsHive::LocalMachine) + ".none", bytes));
    EXPECT_TRUE(bytes.empty());
}
