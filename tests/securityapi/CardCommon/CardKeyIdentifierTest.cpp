/*
 * Checks that card key identifiers keep their key number and version through construction,
 * assignment and copying, and that bank and holder identifiers give back the parts they were built
 * from. Both tests build an identifier from one shared sample account and compare number and
 * version through one helper. The holder test runs a table over the optional second key pair.
 */
#include "CardCommon/CardBankKeyIdentifier.h"
#include "CardCommon/CardHolderKeyIdentifier.h"
#include "CardCommon/CardPrivateKeyIdentifier.h"
#include "CardCommon/CardPublicKeyIdentifier.h"

#include <gtest/gtest.h>

#include <optional>

using namespace SecurityApi;

namespace {

BankingAccount account()
{
    BankingAccount out;
    out.setBankCode("12030000");
    out.setUserId("USER1");
    return out;
}

// A template, because public and private identifiers are separate types that share these two
// getters.
template <class Identifier> void expectKey(const Identifier& key, int number, int version)
{
    EXPECT_EQ(key.getKeyNumber(), number);
    EXPECT_EQ(key.getKeyVersion(), version);
}

} // namespace

TEST(CardKeyIdentifier, NumberAndVersionSurviveCopiesAndDefaultToZero)
{
    expectKey(CardPublicKeyIdentifier(), 0, 0);
    expectKey(CardPrivateKeyIdentifier(), 0, 0);
    // The numbers here, and the version 0xFF below, have the top bit set, so storing them in a
    // signed byte would turn them negative and fail the comparison.
    const CardPublicKeyIdentifier publicKey(0x82, 0x03);
    CardPrivateKeyIdentifier privateKey;
    privateKey = CardPrivateKeyIdentifier(0x8E, 0xFF);
    const CardPublicKeyIdentifier publicCopy(publicKey);
    expectKey(publicCopy, 0x82, 0x03);
    expectKey(CardPrivateKeyIdentifier(privateKey), 0x8E, 0xFF);

    const CardBankKeyIdentifier bankKey(2, account(), publicKey);
    EXPECT_EQ(bankKey.getKeyType(), 2);
    EXPECT_EQ(bankKey.getBankingAccount().getBankCode(), "12030000");
    expectKey(bankKey.getPublicKeyIdentifier(), 0x82, 0x03);
}

TEST(CardKeyIdentifier, HolderKeysHaveASecondPairOnlyWhenGiven)
{
    // An absent second key reads as number 0, which a default-made key does too. The last row
    // gives two such keys, so presence must be kept apart from the number.
    const struct {
        std::optional<CardPublicKeyIdentifier> secondPublic;
        std::optional<CardPrivateKeyIdentifier> secondPrivate;
        int publicNumber;
        int privateNumber;
    } cases[] = {
        {std::nullopt, std::nullopt, 0, 0},
        {CardPublicKeyIdentifier(0x83, 1), std::nullopt, 0x83, 0},
        {std::nullopt, CardPrivateKeyIdentifier(0x84, 2), 0, 0x84},
        {CardPublicKeyIdentifier(0x85, 3), CardPrivateKeyIdentifier(0x86, 4), 0x85, 0x86},
        {CardPublicKeyIdentifier(), CardPrivateKeyIdentifier(), 0, 0},
    };
    for (const auto& c : cases) {
        const CardHolderKeyIdentifier holder(1, account(), CardPublicKeyIdentifier(0x81, 7),
                                             CardPrivateKeyIdentifier(0x91, 8), c.secondPublic,
                                             c.secondPrivate);
        EXPECT_EQ(holder.getKeyType(), 1);
        EXPECT_EQ(holder.getBankingAccount().getUserId(), "USER1");
        expectKey(holder.getPublicKeyIdentifier(), 0x81, 7);
        expectKey(holder.getPrivateKeyIdentifier(), 0x91, 8);
        EXPECT_EQ(holder.hasSecondPublicKey(), c.secondPublic.has_value());
        EXPECT_EQ(holder.hasSecondPrivateKey(), c.secondPrivate.has_value());
        EXPECT_EQ(holder.getSecondPublicKeyIdentifier().getKeyNumber(), c.publicNumber);
        EXPECT_EQ(holder.getSecondPrivateKeyIdentifier().getKeyNumber(), c.privateNumber);
        // The table holds no versions, so the version of an absent key is checked here.
        if (!c.secondPublic) {
            expectKey(holder.getSecondPublicKeyIdentifier(), 0, 0);
        }
        if (!c.secondPrivate) {
            expectKey(holder.getSecondPrivateKeyIdentifier(), 0, 0);
        }
    }
}
