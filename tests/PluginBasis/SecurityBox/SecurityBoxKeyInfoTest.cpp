/*
 * Checks that the security box answers questions about key numbers and versions from the key info
 * manager of its medium, and how it reacts when that manager refuses or is absent. The fixture
 * builds a box on a fake medium whose manager is filled by numberOf and versionOf, and the tests
 * judge the answers with the same two functions. A table of member function pointers lets one test
 * body run over the getters. The last test goes the other way and looks at what an update writes
 * into the medium's entry.
 */
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyTypes.h"
#include "SecurityBoxTestBase.h"
#include "support/ExceptionMessage.h"
#include "support/FakeMediaCompanions.h"
#include "support/FakeMediumSecurityBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::KeyInfo;
using SecurityApi::makeHeapObject;
using SecurityApi::NotSupportedException;
using ZsTest::FakeMediaFactory;
using ZsTest::FakeMediumSecurityBox;
using ZsTest::FakeProfile;

namespace {

namespace KeyType = SecurityApi::KeyType;

// Each key type stores its own number and version: 20 + type and 10 + type.
int32_t numberOf(int32_t keyType)
{
    // For one key type the number and the version lie ten apart, so a getter that returns the
    // wrong one of the two is noticed.
    return 20 + keyType;
}

int32_t versionOf(int32_t keyType)
{
    return 10 + keyType;
}

// Refusing still hands a filled manager to the medium but tells it to refuse, while Missing hands
// over none.
enum class KeyInfoManagerKind { Present, Refusing, Missing };

class SecurityBoxKeyInfo : public ZsTest::SecurityBoxTestBase {
protected:
    HeapObjectPtr<FakeMediumSecurityBox>
    makeBox(FakeProfile profile, KeyInfoManagerKind kind = KeyInfoManagerKind::Present)
    {
        FakeMediumSecurityBox::Options options;
        options.profile = profile;
        options.logger = logger;
        // The kind is captured by value, so the callback does not depend on the parameter of
        // makeBox still being alive when it runs.
        options.prepare = [kind](FakeMediaFactory& factory) {
            factory.medium().putEntry(1, ZsTest::testBankAccount());
            // The bank entry is already stored at this point, so a box without a manager differs
            // from the others in the key info alone.
            if (kind == KeyInfoManagerKind::Missing) {
                return;
            }
            auto infos = std::make_unique<ZsTest::FakeKeyInfoManager>();
            // Both ends are included, and the loop relies on the key types being consecutive
            // integers.
            for (int32_t type = KeyType::UserSigning; type <= KeyType::UserDigitalSigningBuffer;
                 ++type) {
                // The version comes first and the number second: a type with value 1 would get
                // KeyInfo(11, 21).
                infos->put(type, KeyInfo(versionOf(type), numberOf(type)));
            }
            // This has to happen before the move below, after which infos is empty.
            if (kind == KeyInfoManagerKind::Refusing) {
                infos->refuse();
            }
            factory.setKeyInfoManager(std::move(infos));
        };
        return makeHeapObject<FakeMediumSecurityBox>(options);
    }
};

using Getter = int32_t (SecurityBox::*)();

// The flag number selects which expectation applies: numberOf(keyType) when true,
// versionOf(keyType) when false.
struct GetterCase {
    Getter getter;
    int32_t keyType;
    bool number;
    const char* before;
    const char* after; // followed by the value; null: no second line
};

// The bank getters trace a second line with the result, the user getters only announce the
// request. Both table tests below walk through these rows.
const GetterCase kGetters[] = {
    {&SecurityBox::getBankSignKeyNumber, KeyType::BankSignature, true,
     "Getting bank signing key number...", "Bank signing key number: "},
    {&SecurityBox::getBankSignKeyVersion, KeyType::BankSignature, false,
     "Getting bank signing key version...", "Bank signing key version: "},
    {&SecurityBox::getBankCiphKeyNumber, KeyType::BankEncryption, true,
     "Getting bank cipher key number...", "Bank cipher key number: "},
    {&SecurityBox::getBankCiphKeyVersion, KeyType::BankEncryption, false,
     "Getting bank cipher key version...", "Bank cipher key version: "},
    {&SecurityBox::getUserSignKeyNumber, KeyType::UserSigning, true,
     "Getting user signing key number...", nullptr},
    {&SecurityBox::getUserSignKeyVersion, KeyType::UserSigning, false,
     "Getting user signing key version...", nullptr},
    {&SecurityBox::getUserCiphKeyNumber, KeyType::UserDecryption, true,
     "Getting user cipher key number...", nullptr},
    {&SecurityBox::getUserCiphKeyVersion, KeyType::UserDecryption, false,
     "Getting user cipher key version...", nullptr},
    {&SecurityBox::getUserDigSignKeyNumber, KeyType::UserDigitalSigning, true,
     "Getting user digital signing key number...", nullptr},
    {&SecurityBox::getUserDigSignKeyVersion, KeyType::UserDigitalSigning, false,
     "Getting user digital signing key version...", nullptr},
};

TEST_F(SecurityBoxKeyInfo, NumbersAndVersionsComeFromTheKeyInfoOfTheirKey)
{
    for (const GetterCase& c : kGetters) {
        SCOPED_TRACE(c.before);
        // The new logger must be in place before makeBox, which copies the current one into the
        // options; otherwise lines of earlier rows would count for this one.
        newTrace();
        auto box = makeBox(FakeProfile::Seccos);
        const int32_t expected = c.number ? numberOf(c.keyType) : versionOf(c.keyType);
        // The inner parentheses are needed because a call binds tighter than the member pointer
        // operator.
        EXPECT_EQ(((*box).*c.getter)(), expected);
        EXPECT_TRUE(traced(c.before));
        if (c.after != nullptr) {
            // The null check guards the concatenation, which is undefined for a null pointer.
            EXPECT_TRUE(traced(c.after + std::to_string(expected)));
        }
    }
}

TEST_F(SecurityBoxKeyInfo, AMediumWithoutKeyInfoAnswersNotSupported)
{
    for (const KeyInfoManagerKind kind :
         {KeyInfoManagerKind::Refusing, KeyInfoManagerKind::Missing}) {
        // A manager that refuses and one that is absent must look the same to the caller, for bank
        // keys and user keys alike.
        for (const GetterCase& c : kGetters) {
            SCOPED_TRACE(c.before);
            auto box = makeBox(FakeProfile::Seccos, kind);
            EXPECT_THROW(((*box).*c.getter)(), NotSupportedException);
        }
    }
}

TEST_F(SecurityBoxKeyInfo, ADesCardStillAsksTheMediumForBankKeyInfo)
{
    auto box = makeBox(FakeProfile::Des1);
    EXPECT_EQ(box->getBankCiphKeyNumber(), numberOf(KeyType::BankEncryption));
    EXPECT_TRUE(traced("Getting bank cipher key number..."));
}

TEST_F(SecurityBoxKeyInfo, DigitalKeyInfoNeedsADigitalSignatureKey)
{
    // The manager of these boxes is present and filled, so the refusal comes from the profile and
    // not from lacking key info.
    for (const FakeProfile profile : {FakeProfile::Rdh2, FakeProfile::Des0}) {
        newTrace();
        auto box = makeBox(profile);
        EXPECT_EQ(ZsTest::messageOf<NotSupportedException>([&] { box->getUserDigSignKeyVersion(); },
                                                           [](const NotSupportedException& e) {
                                                               EXPECT_EQ(e.getSourceFile(),
                                                                         "PluginBasis/SecurityBox");
                                                           }),
                  "Digital signature not supported by medium.");
        // The request is traced even though it ends in an exception, so the line has to be written
        // before the refusal.
        EXPECT_TRUE(traced("Getting user digital signing key version..."));
    }
}

TEST_F(SecurityBoxKeyInfo, UserKeyInfoIsWrittenNumbersFirst)
{
    auto box = makeBox(FakeProfile::Seccos);
    // The arguments are pairs of number and version for three keys in a row: (1, 2), (3, 4) and
    // (5, 6).
    box->updateUserKeyInfo(1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(traced("Updating user key info..."));
    const std::vector<KeyInfo>& written = box->fake().medium().entryAt(1)->userKeyInfo;
    // This must stop the test on failure, because the loop below indexes three elements.
    ASSERT_EQ(written.size(), 3u);
    for (size_t key = 0; key < 3; ++key) {
        // For key 1 this gives number 3 and version 4, which fails if the box swaps the pair or
        // the keys.
        EXPECT_EQ(written[key].getKeyNumber(), static_cast<int32_t>(2 * key + 1));
        EXPECT_EQ(written[key].getKeyVersion(), static_cast<int32_t>(2 * key + 2));
    }

    auto keyFile = makeBox(FakeProfile::Rdh2);
    EXPECT_EQ(ZsTest::messageOf<NotSupportedException>(
                  [&] { keyFile->updateUserKeyInfo(1, 2, 3, 4, 5, 6); }),
              "updateInfoUserKey is supported by SECCOS chipcards only.");
}

} // namespace
