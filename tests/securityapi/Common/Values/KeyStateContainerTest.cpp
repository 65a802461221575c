/*
 * Each row of flag values is decoded into a KeyState, checked through its getters, then written
 * into an empty container and encoded again, so the mapping is proven in both directions. A second
 * test covers states that the flags cannot express exactly and a flags value wider than one byte.
 */
#include "Common/Values/KeyStateContainer.h"

#include <gtest/gtest.h>

using namespace SecurityApi;

namespace {

struct FlagCase {
    uint32_t flags;
    bool userKeysActive;
    bool bankKeysValidated;
    bool decryptionBuffered;
    bool signatureBuffered;
    bool locked;
    bool rah;
};

// The user-key sense is inverted: 0x00 already means both user keys are active, and 0x05 turns
// them off while marking the bank keys validated. The rows 0x02, 0x08, 0x10 and 0x20 set a single
// bit each, so a swapped bit shows up in exactly one column.
const FlagCase kFlagCases[] = {
    {0x00, true, false, false, false, false, false},
    {0x05, false, true, false, false, false, false},
    {0x02, true, false, false, false, false, true},
    {0x08, true, false, true, false, false, false},
    {0x10, true, false, false, true, false, false},
    {0x20, true, false, false, false, true, false},
    {0x3F, false, true, true, true, true, true},
};

class KeyStateContainerFlags : public testing::TestWithParam<FlagCase> {};

} // namespace

TEST_P(KeyStateContainerFlags, ConvertToTheStateAndBack)
{
    const FlagCase& c = GetParam();
    const KeyState state = KeyStateContainer(c.flags).getKeyState();
    EXPECT_EQ(state.isUserCipherKeyActive(), c.userKeysActive);
    EXPECT_EQ(state.isUserSigningKeyActive(), c.userKeysActive);
    EXPECT_EQ(state.isBankCipherKeyValidated(), c.bankKeysValidated);
    EXPECT_EQ(state.isBankSigningKeyValidated(), c.bankKeysValidated);
    EXPECT_EQ(state.isDecryptionKeyBuffered(), c.decryptionBuffered);
    EXPECT_EQ(state.isSignatureKeyBuffered(), c.signatureBuffered);
    EXPECT_EQ(state.isLocked(), c.locked);
    EXPECT_EQ(state.isRah(), c.rah);

    // Starting from a default container means the encoded bits can come from the state alone, not
    // from flags left over from the input.
    KeyStateContainer back;
    back.setKeyState(state);
    EXPECT_EQ(back.encode(), c.flags);
    EXPECT_TRUE(back == KeyStateContainer(c.flags));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyStateContainerFlags, testing::ValuesIn(kFlagCases));

TEST(KeyStateContainer, MixedPairsCollapse)
{
    KeyStateContainer container;
    // One user key active is "not both active"; one bank key validated is
    // "validated".
    container.setKeyState(KeyState(true, false, false, true, false, false, false, false));
    // Both pairs are mixed. The half-active user pair reads as inactive and the half-validated
    // bank pair as validated, which is the 0x05 row of the table; the original mix is lost on the
    // way back.
    EXPECT_EQ(container.encode(), 0x05);
    const KeyState state = container.getKeyState();
    EXPECT_FALSE(state.isUserCipherKeyActive());
    EXPECT_TRUE(state.isBankCipherKeyValidated());

    // Bit 8 is dropped on encoding, so 0x1FF comes back as 0xFF, while the two bits above 0x3F
    // survive.
    container.setFlags(0x1FF);
    EXPECT_EQ(container.encode(), 0xFF);
}
