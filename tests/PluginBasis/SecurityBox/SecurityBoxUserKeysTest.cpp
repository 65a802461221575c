/*
 * Checks how a security box reads, measures and activates the user's keys, using a fake medium in
 * place of a card or key file. makeBox turns a BoxSetup into a box whose medium holds one bank
 * entry with a distinct key for each of six key types. The tests then compare the box's answers,
 * the medium's journal of activations and the trace lines against tables of expected values. The
 * trace belongs to the fixture, not to a box, so a test that searches it for more than one box
 * calls newTrace before making the next. Three rules recur: DES media mostly get fixed answers,
 * digital keys need a medium that supports digital signatures, and a refused key type ends in an
 * exception, an empty answer or a warning, depending on the call.
 */
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Values/KeyTypes.h"
#include "SecurityBoxTestBase.h"
#include "support/ExceptionMessage.h"
#include "support/FakeMediumSecurityBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using SecurityApi::NotSupportedException;
using SecurityApi::PublicKeyRSA;
using ZsTest::FakeMediaFactory;
using ZsTest::FakeMediumSecurityBox;
using ZsTest::FakeProfile;

namespace {

namespace KeyType = SecurityApi::KeyType;

// Builds a modulus whose leading bytes come from hex and whose remaining bytes are zero, so its
// bit length can be read off the prefix: "80" with 255 zeros is 256 bytes with the top bit set,
// 2048 bits.
ByteArray bytes(const char* hex, uint32_t zeros)
{
    ByteArray result = ByteArray::fromHex(hex);
    result.append(ByteArray(zeros, 0x00));
    return result;
}

// The public user key of each type: its modulus is 64 bytes of 0x40 + type,
// its exponent 0x01 0x00 0x01 + type.
PublicKeyRSA userKeyOf(int32_t keyType)
{
    ByteArray exponent = ByteArray::fromHex("010001");
    // The last exponent byte also differs by type, so a getter that picks the wrong key shows up
    // in the exponent as well as in the modulus. Type 3 gives 01 00 04 next to a modulus of 0x43
    // bytes.
    exponent.get()[2] = static_cast<uint8_t>(1 + keyType);
    return PublicKeyRSA(ByteArray(64, static_cast<uint8_t>(0x40 + keyType)), exponent,
                        static_cast<uint16_t>(keyType), 1, "user key");
}

std::string modulusOf(int32_t keyType)
{
    return userKeyOf(keyType).getModulus().toStdString();
}

// The exponent has a zero byte in the middle, so it must be compared as a std::string with its
// length; a C string would end after the first byte.
std::string exponentOf(int32_t keyType)
{
    return userKeyOf(keyType).getExponent().toStdString();
}

// The tests fill this with positional braces, so the order of the fields matters.
// {FakeProfile::Seccos, {}, {KeyType::UserSigning}} leaves the key state at its default and
// refuses one type.
struct BoxSetup {
    FakeProfile profile = FakeProfile::Seccos;
    // By default neither the signing nor the cipher key is active, which is why the activation
    // tests see both being activated unless they pass another state.
    SecurityApi::KeyState keyState{};
    // Key types the medium's key manager refuses beyond the profile's.
    std::vector<int32_t> refused{};
};

class SecurityBoxUserKeys : public ZsTest::SecurityBoxTestBase {
protected:
    HeapObjectPtr<FakeMediumSecurityBox> makeBox(BoxSetup setup = {})
    {
        FakeMediumSecurityBox::Options options;
        options.profile = setup.profile;
        options.logger = logger;
        // The setup is captured by value, so the hook stays valid however long the options keep
        // it; a reference would dangle once makeBox returns.
        options.prepare = [setup](FakeMediaFactory& factory) {
            factory.medium().putEntry(1, ZsTest::testBankAccount());
            // A reference, not a copy: the key state and keys set below have to land in the
            // medium's own entry.
            ZsTest::FakeBankEntry& entry = *factory.medium().entryAt(1);
            entry.keyState = setup.keyState;
            // All six keys are stored whatever the profile. An empty key from a DES box, or an
            // exception from a medium without digital signatures, therefore can't be put down to a
            // missing entry.
            for (const int32_t type :
                 {KeyType::UserSigning, KeyType::UserDecryption, KeyType::UserSigningBuffer,
                  KeyType::UserDecryptionBuffer, KeyType::UserDigitalSigning,
                  KeyType::UserDigitalSigningBuffer}) {
                entry.userKeys[type] = userKeyOf(type);
            }
            for (const int32_t type : setup.refused) {
                factory.keyManager().refuse(type);
            }
        };
        return makeHeapObject<FakeMediumSecurityBox>(options);
    }
};

TEST_F(SecurityBoxUserKeys, CapabilitiesFollowTheMedium)
{
    // The two capabilities are separate questions: the RDH-2 and PKCS#12 profiles have neither, so
    // one can't be derived by negating the other.
    const struct {
        FakeProfile profile;
        bool desMedium;
        bool digitalSignature;
    } cases[] = {
        {FakeProfile::Seccos, false, true},  {FakeProfile::Des0, true, false},
        {FakeProfile::Des1, true, false},    {FakeProfile::Rdh2, false, false},
        {FakeProfile::Pkcs12, false, false},
    };
    for (const auto& c : cases) {
        auto box = makeBox({c.profile});
        EXPECT_EQ(box->isDesMedium(), c.desMedium) << ZsTest::mediumTypeOf(c.profile);
        EXPECT_EQ(box->supportsDigitalSignature(), c.digitalSignature)
            << ZsTest::mediumTypeOf(c.profile);
    }
}

TEST_F(SecurityBoxUserKeys, KeyActivityIsReadFromTheKeyStateExceptOnDesCards)
{
    SecurityApi::KeyState signingOnly;
    signingOnly.setUserSigningKeyActive(true);
    // Only the signing flag is set, so a box that mixed up the two flags would fail both
    // expectations below.
    auto box = makeBox({FakeProfile::Seccos, signingOnly});
    EXPECT_TRUE(box->isUserSignKeyActive());
    EXPECT_FALSE(box->isUserCiphKeyActive());
    for (const char* line :
         {"Checking if user signing key is active...", "User signing key is active: true",
          "Checking if user cipher key is active...", "User cipher key is active: false"}) {
        EXPECT_TRUE(traced(line)) << line;
    }

    // Without a fresh trace the search for "active" below would find the lines the first box has
    // just written.
    newTrace();
    // The key state here is the default with nothing active, so the two true answers can't come
    // from it.
    auto des = makeBox({FakeProfile::Des0});
    EXPECT_TRUE(des->isUserSignKeyActive());
    EXPECT_TRUE(des->isUserCiphKeyActive());
    EXPECT_EQ(trace().find("active"), std::string::npos);
}

using KeyGetter = PublicKeyRSA (SecurityBox::*)();
using PartGetter = std::string (SecurityBox::*)();

TEST_F(SecurityBoxUserKeys, PublicKeysAreTheStoredKeysOfTheirType)
{
    // The last two rows expect the same trace line for the current and the new digital signing
    // key; the modulus is what tells these two getters apart.
    const struct {
        KeyGetter getter;
        int32_t keyType;
        const char* line;
    } cases[] = {
        {&SecurityBox::getPublicUserSignKey, KeyType::UserSigning,
         "Getting public user signing key"},
        {&SecurityBox::getNewPublicUserSignKey, KeyType::UserSigningBuffer,
         "Getting new public user signing key"},
        {&SecurityBox::getPublicUserCiphKey, KeyType::UserDecryption,
         "Getting public user cipher key"},
        {&SecurityBox::getNewPublicUserCiphKey, KeyType::UserDecryptionBuffer,
         "Getting new public user cipher key"},
        {&SecurityBox::getPublicUserDigSignKey, KeyType::UserDigitalSigning,
         "Getting public user digital signing key..."},
        {&SecurityBox::getNewPublicUserDigSignKey, KeyType::UserDigitalSigningBuffer,
         "Getting public user digital signing key..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyType);
        newTrace();
        auto box = makeBox();
        // The outer parentheses are required, because a function call binds tighter than the .*
        // operator.
        EXPECT_EQ(((*box).*c.getter)().getModulus(), userKeyOf(c.keyType).getModulus());
        EXPECT_TRUE(traced(c.line)) << c.line;
    }
}

TEST_F(SecurityBoxUserKeys, KeyPartsAreTheRawBytesOfModulusAndExponent)
{
    const struct {
        PartGetter getter;
        std::string expected;
        const char* line;
    } cases[] = {
        {&SecurityBox::getPublicUserSignKeyModulus, modulusOf(KeyType::UserSigning),
         "Getting public user signing key modulus..."},
        {&SecurityBox::getPublicUserSignKeyExponent, exponentOf(KeyType::UserSigning),
         "Getting public user signing key exponent..."},
        {&SecurityBox::getPublicUserCiphKeyModulus, modulusOf(KeyType::UserDecryption),
         "Getting public user cipher key modulus..."},
        {&SecurityBox::getPublicUserCiphKeyExponent, exponentOf(KeyType::UserDecryption),
         "Getting public user cipher key exponent..."},
        {&SecurityBox::getPublicUserDigSignKeyModulus, modulusOf(KeyType::UserDigitalSigning),
         "Getting public user digital signing key modulus..."},
        {&SecurityBox::getPublicUserDigSignKeyExponent, exponentOf(KeyType::UserDigitalSigning),
         "Getting public user digital signing key exponent..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        newTrace();
        auto box = makeBox();
        EXPECT_EQ(((*box).*c.getter)(), c.expected);
        EXPECT_TRUE(traced(c.line));
    }
}

TEST_F(SecurityBoxUserKeys, DesCardsAnswerEmptyKeysWithoutAskingTheMedium)
{
    // The cipher key is refused as well, so a getter that did ask the medium for it would run into
    // the refusal instead of quietly returning the stored key.
    const BoxSetup des{FakeProfile::Des1, {}, {KeyType::UserDecryption}};
    auto box = makeBox(des);
    EXPECT_TRUE(box->getPublicUserCiphKey().getModulus().empty());
    EXPECT_TRUE(box->getNewPublicUserCiphKey().getModulus().empty());
    EXPECT_EQ(box->getPublicUserSignKeyModulus(), "");
    EXPECT_EQ(box->getPublicUserSignKeyExponent(), "");
    // Unlike the modulus getter at the end of this test, the exponent getter answers a DES card
    // without a trace line.
    EXPECT_EQ(box->getPublicUserCiphKeyExponent(), "");
    EXPECT_EQ(box->getUserDigSignKeyBitLength(), 0);
    // This check has to stay ahead of the cipher modulus call, whose own trace lines contain
    // "key".
    EXPECT_EQ(trace().find("key"), std::string::npos) << trace();
    // The cipher key's modulus is asked for on a DES card too.
    EXPECT_EQ(box->getPublicUserCiphKeyModulus(), "");
    EXPECT_TRUE(traced("Getting public user cipher key modulus..."));
    EXPECT_TRUE(traced("User cipher key not supported"));
}

TEST_F(SecurityBoxUserKeys, WithoutACipherKeyItsPartsAreEmptyAndOtherKeysStillFail)
{
    // Two types are refused on a medium that otherwise supports them, to set the lenient cipher
    // key parts against the strict signing key parts.
    auto box = makeBox({FakeProfile::Seccos, {}, {KeyType::UserDecryption, KeyType::UserSigning}});
    EXPECT_EQ(box->getPublicUserCiphKeyModulus(), "");
    EXPECT_EQ(box->getPublicUserCiphKeyExponent(), "");
    EXPECT_TRUE(traced("User cipher key not supported"));
    EXPECT_THROW(box->getPublicUserSignKeyModulus(), NotSupportedException);
    // Just the two part getters turn the refusal into an empty string; asking for the whole cipher
    // key passes the exception on to the caller.
    EXPECT_THROW(box->getPublicUserCiphKey(), NotSupportedException);
}

TEST_F(SecurityBoxUserKeys, DigitalKeyGettersNeedADigitalSignatureKey)
{
    // The getters return either a key or a string, so each is wrapped in a lambda that drops the
    // result and gives them one common signature.
    const std::function<void(SecurityBox&)> getters[] = {
        [](SecurityBox& b) { b.getPublicUserDigSignKey(); },
        [](SecurityBox& b) { b.getNewPublicUserDigSignKey(); },
        [](SecurityBox& b) { b.getPublicUserDigSignKeyModulus(); },
        [](SecurityBox& b) { b.getPublicUserDigSignKeyExponent(); },
    };
    for (const auto& getter : getters) {
        newTrace();
        auto box = makeBox({FakeProfile::Rdh2});
        EXPECT_EQ(ZsTest::messageOf<NotSupportedException>([&] { getter(*box); }),
                  "Digital signature not supported by medium.");
        // The line is traced before the refusal. The search text stops at "key" because the
        // modulus and exponent getters continue the line differently.
        EXPECT_NE(trace().find("Getting public user digital signing key"), std::string::npos);
    }
}

TEST_F(SecurityBoxUserKeys, TheDigitalKeyBitLengthCountsFromTheHighestSetBit)
{
    // Leading zero bytes and leading zero bits don't count. "0001" with 128 zeros is 130 bytes,
    // but the first is skipped and the next adds one bit: 128 * 8 + 1 = 1025. "7F" with 127 zeros
    // fills 128 bytes less the top bit: 1024 - 1 = 1023.
    const struct {
        ByteArray modulus;
        int32_t bits;
    } cases[] = {
        {bytes("80", 255), 2048},
        {bytes("01", 128), 1025},
        {bytes("0001", 128), 1025},
        {bytes("7F", 127), 1023},
    };
    for (const auto& c : cases) {
        auto box = makeBox();
        // The key is replaced after the box has been made, so the length must come from the
        // medium's entry at the time of the call.
        box->fake().medium().entryAt(1)->userKeys[KeyType::UserDigitalSigning] =
            PublicKeyRSA(c.modulus, ByteArray::fromHex("03"), 1, 1, "dig");
        EXPECT_EQ(box->getUserDigSignKeyBitLength(), c.bits);
    }
}

TEST_F(SecurityBoxUserKeys, ActivationTriesEachKeyOnItsOwn)
{
    SecurityApi::KeyState bothActive;
    bothActive.setUserCipherKeyActive(true).setUserSigningKeyActive(true);
    // Keys already active are skipped, and the digital key is tried only where the medium supports
    // digital signatures, so the key file never shows "activate 6". In the last row the refused
    // signing key costs a warning, yet the digital key after it is still activated.
    const struct {
        const char* name;
        BoxSetup setup;
        std::vector<std::string> activated;
        std::vector<std::string> lines;
        bool warning;
    } cases[] = {
        {"SECCOS card, nothing active",
         {FakeProfile::Seccos},
         {"activate 3", "activate 0", "activate 6"},
         {"user ciph key activated", "user signing key activated",
          "user digital signing key activated"},
         false},
        {"key file, both active", {FakeProfile::Rdh2, bothActive}, {}, {}, false},
        {"key file, nothing active",
         {FakeProfile::Rdh2},
         {"activate 3", "activate 0"},
         {"user ciph key activated", "user signing key activated"},
         false},
        {"signing key refused",
         {FakeProfile::Seccos, {}, {KeyType::UserSigning}},
         {"activate 3", "activate 6"},
         {"user ciph key activated", "user digital signing key activated"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newTrace();
        auto box = makeBox(c.setup);
        box->activateUserKeys();
        // The whole journal is compared, so the order cipher, signing, digital counts and an extra
        // activation fails the test. No beginUpdate or endUpdate appears here, unlike with the new
        // keys.
        EXPECT_EQ(box->fake().medium().journal(), c.activated);
        EXPECT_TRUE(traced("Activating user keys..."));
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(traced(line)) << line;
        }
        // Compares two booleans, so a warning in a row that expects none fails just like a missing
        // one.
        EXPECT_EQ(trace().find("[WRN]") != std::string::npos, c.warning) << trace();
    }

    newTrace();
    // The DES card's key state has nothing active, yet neither call activates anything.
    // "Activating" is the start of both methods' trace lines, so one search covers both.
    auto des = makeBox({FakeProfile::Des0});
    des->activateUserKeys();
    des->activateNewUserKeys();
    EXPECT_TRUE(des->fake().medium().journal().empty());
    EXPECT_EQ(trace().find("Activating"), std::string::npos) << trace();
}

TEST_F(SecurityBoxUserKeys, NewKeysAreActivatedInOneUpdateOfTheMedium)
{
    // Types 5, 4 and 7 are the waiting counterparts of 3, 0 and 6. When the cipher buffer is
    // refused, the other two still go through and endUpdate still closes the update, with a
    // warning traced.
    const struct {
        const char* name;
        BoxSetup setup;
        std::vector<std::string> journal;
        std::vector<std::string> lines;
        bool warning;
    } cases[] = {
        {"SECCOS-like medium",
         {FakeProfile::Seccos},
         {"beginUpdate", "activate 5", "activate 4", "activate 7", "endUpdate"},
         {"new decryption key activated", "new signing key activated",
          "new digital signing key activated"},
         false},
        {"cipher key buffer refused",
         {FakeProfile::Seccos, {}, {KeyType::UserDecryptionBuffer}},
         {"beginUpdate", "activate 4", "activate 7", "endUpdate"},
         {"new signing key activated", "new digital signing key activated"},
         true},
        {"key file without digital key",
         {FakeProfile::Pkcs12},
         {"beginUpdate", "activate 5", "activate 4", "endUpdate"},
         {"new decryption key activated", "new signing key activated"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newTrace();
        auto box = makeBox(c.setup);
        box->activateNewUserKeys();
        // Comparing the full sequence proves that there is a single update and that the
        // activations lie between its begin and its end.
        EXPECT_EQ(box->fake().medium().journal(), c.journal);
        EXPECT_TRUE(traced("Activating new user keys..."));
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(traced(line)) << line;
        }
        EXPECT_EQ(trace().find("[WRN]") != std::string::npos, c.warning) << trace();
    }
}

} // namespace
