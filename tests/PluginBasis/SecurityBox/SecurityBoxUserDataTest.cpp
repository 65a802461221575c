/*
 * Checks the user data side of the security box: secrets, user and system ids, counters, PUK
 * lengths and the on-demand start of the medium. The fixture stores one bank entry at record 1 and
 * lets a test adjust the fake medium through a callback before using the box. Tests compare what
 * the box answers with what the medium's managers hold, which shows whether a value comes from the
 * entry, from the recorded selection or from a default. Several operations must also leave their
 * trace line, even if they end in an exception.
 */
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Values/KeyTypes.h"
#include "support/ExceptionMessage.h"
#include "support/FakeMediumSecurityBox.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::BankingAccount;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using ZsTest::FakeMediaFactory;
using ZsTest::FakeMediumSecurityBox;
using ZsTest::FakeProfile;

namespace {

// Only the user id varies. The fixed system id SYS1 and the bank code let tests recognise values
// that come from the stored entry.
BankingAccount account(const std::string& userId)
{
    BankingAccount result;
    result.setCountryCode("280");
    result.setBankCode("12030000");
    result.setUserId(userId);
    result.setCustSysId("SYS1");
    result.addCustomerId("C1");
    return result;
}

class SecurityBoxUserData : public ::testing::Test {
protected:
    // By default the box uses the bank data of the medium. With bankDataUsed false, the test
    // supplies the access through recordBankAccess.
    HeapObjectPtr<FakeMediumSecurityBox>
    makeBox(FakeProfile profile = FakeProfile::Seccos,
            std::function<void(FakeMediaFactory&)> prepare = {}, bool bankDataUsed = true)
    {
        FakeMediumSecurityBox::Options options;
        options.profile = profile;
        options.bankDataUsed = bankDataUsed;
        options.logger = logger;
        // The function is copied into the callback, so a temporary lambda passed by a test may be
        // gone when it runs.
        options.prepare = [prepare](FakeMediaFactory& factory) {
            // Stored before the test's own step, which can therefore replace the entry at record
            // 1.
            factory.medium().putEntry(1, account("user1"));
            // The default is an empty function, and calling that would throw
            // std::bad_function_call.
            if (prepare) {
                prepare(factory);
            }
        };
        return makeHeapObject<FakeMediumSecurityBox>(options);
    }

    bool traced(const std::string& line) const { return ZsTest::hasTraceLine(*logger, line); }

    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
};

TEST_F(SecurityBoxUserData, SecretsAreStoredWithoutStartingTheMediumWhichStartsOnDemand)
{
    auto box = makeBox();
    EXPECT_FALSE(box->isPinSet());
    // Setting secrets must not touch the medium, so the start count is still 0 after these calls.
    box->setPin(ByteArray(std::string("1234")));
    box->setDigitalPin(ByteArray(std::string("5678")));
    box->setPuk(ByteArray(std::string("87654321")));
    EXPECT_TRUE(box->isPinSet());
    EXPECT_EQ(box->starts(), 0);

    // The first call that needs the medium starts it. The id is the hexadecimal form of the
    // medium's bytes, not their text.
    EXPECT_EQ(box->getMediaId(), ByteArray(std::string("FAKE-MEDIUM-0001")).toHexString());
    EXPECT_EQ(box->starts(), 1);
    EXPECT_EQ(box->mediumType(), 4);
    // A further read uses the running medium, so the count stays at 1.
    box->getCustSysId();
    EXPECT_EQ(box->starts(), 1);

    box->releaseMedium();
    EXPECT_EQ(box->mediumType(), 0);
    EXPECT_FALSE(box->started());
    // After the release the next read starts the medium again, which brings the count to 2 and
    // finds the entry unchanged.
    EXPECT_EQ(box->getCustSysId(), "SYS1");
    EXPECT_EQ(box->starts(), 2);
    // Releasing the medium does not forget the PIN, so a restart needs no new input.
    EXPECT_TRUE(box->isPinSet());
    EXPECT_EQ(logger->getTraceText().find("87654321"), std::string::npos);
}

TEST_F(SecurityBoxUserData, EachReadIsTracedAfterTheStart)
{
    const struct {
        const char* line;
        std::function<void(SecurityBox&)> operation;
    } cases[] = {
        {"Getting MediaId...", [](SecurityBox& b) { b.getMediaId(); }},
        {"Getting CustSysId...", [](SecurityBox& b) { b.getCustSysId(); }},
        {"Getting UserId...", [](SecurityBox& b) { b.getUserId(); }},
        {"Setting new UserId...", [](SecurityBox& b) { b.setUserId("u2"); }},
        {"Setting new CustSysId...", [](SecurityBox& b) { b.setCustSysId("S2"); }},
        {"Getting customer ids...", [](SecurityBox& b) { b.getCustomerIds(); }},
        {"Getting signature counter...", [](SecurityBox& b) { b.getSignatureCounter(); }},
    };
    // The rows share one logger, which works because no two of them expect the same line. A row
    // that repeats a line would need a logger of its own.
    for (const auto& c : cases) {
        auto box = makeBox();
        c.operation(*box);
        EXPECT_TRUE(traced(c.line)) << c.line;
        EXPECT_TRUE(box->started()) << c.line;
    }
}

TEST_F(SecurityBoxUserData, UserIdComesFromTheEntryOrFromTheRecordedSelection)
{
    EXPECT_EQ(makeBox()->getUserId(), "user1");
    // The placeholder {EmptyUser} in an entry stands for a user without an id and must reach the
    // caller as an empty string.
    auto empty = makeBox(FakeProfile::Seccos, [](FakeMediaFactory& factory) {
        factory.medium().putEntry(1, account("{EmptyUser}"));
    });
    EXPECT_EQ(empty->getUserId(), "");

    // The entry with user1 is still on the medium, but this box must not read it: user id and bank
    // code come from the recorded access. The system id is empty although the entry says SYS1.
    auto unused = makeBox(FakeProfile::Seccos, {}, false);
    unused->recordBankAccess("280", "50010517", "recorded");
    EXPECT_EQ(unused->getUserId(), "recorded");
    EXPECT_EQ(unused->getCountryCode(), "280");
    EXPECT_EQ(unused->getBankCode(), "50010517");
    EXPECT_EQ(unused->getSystemId(), "");
}

TEST_F(SecurityBoxUserData, UserIdAndSystemIdChangeTheEntryAndTheSelection)
{
    auto box = makeBox();
    // The blanks around the id are removed, both in the selection and in the stored entry.
    box->setUserId("  user2 ");
    box->setCustSysId("SYS2");
    EXPECT_EQ(box->getSelectedBankAccount().getUserId(), "user2");
    // Read through the medium's own manager, so that an answer from the selection of the box
    // cannot hide a missing write.
    const BankingAccount stored = box->fake().getBankManager()->getBankingAccount(1);
    EXPECT_EQ(stored.getUserId(), "user2");
    EXPECT_EQ(stored.getCustSysId(), "SYS2");
}

TEST_F(SecurityBoxUserData, ARefusedEntryChangeKeepsTheSelection)
{
    auto box = makeBox();
    // Makes the entry change fail. The selection may follow only after a successful write,
    // otherwise the box would answer user2 while the entry still says user1.
    box->fake().bankManager().failNext(
        [] { throw SecurityApi::ParameterException("refused", 1, "fake"); });
    EXPECT_THROW(box->setUserId("user2"), SecurityApi::ParameterException);
    EXPECT_EQ(box->getUserId(), "user1");
    EXPECT_EQ(box->fake().getBankManager()->getBankingAccount(1).getUserId(), "user1");
}

TEST_F(SecurityBoxUserData, CipherKeySupportFollowsTheKeyManager)
{
    // The same Seccos profile appears with and without refusal, so support depends on the key
    // manager and not on the profile alone.
    const struct {
        FakeProfile profile;
        bool refuseCipherKey;
        bool supported;
    } cases[] = {{FakeProfile::Seccos, false, true},
                 {FakeProfile::Seccos, true, false},
                 {FakeProfile::Des0, false, true},
                 {FakeProfile::Rdh2, true, false},
                 {FakeProfile::Pkcs12, false, true}};
    for (const auto& c : cases) {
        // A new logger per row is needed here because the same line is expected repeatedly: the
        // one from the first row would satisfy the third.
        logger = makeHeapObject<Logger>();
        // Capturing the row by reference is fine, as the box is destroyed before the loop moves on
        // to the next row.
        auto box = makeBox(c.profile, [&c](FakeMediaFactory& factory) {
            if (c.refuseCipherKey) {
                factory.keyManager().refuse(SecurityApi::KeyType::UserDecryption);
            }
        });
        EXPECT_EQ(box->isUserCiphKeySupported(), c.supported);
        EXPECT_TRUE(traced(c.supported ? "isUserCiphKeySupported = true"
                                       : "isUserCiphKeySupported = false"));
    }
}

TEST_F(SecurityBoxUserData, SignatureCountersAnswerZeroOnlyForTheUserSigningKey)
{
    // Without a counter manager the user signing counter reads as 0, whereas the digital one
    // throws after tracing its request.
    auto without = makeBox();
    EXPECT_FALSE(without->isSignatureCounterSupported());
    EXPECT_EQ(without->getSignatureCounter(), 0);
    EXPECT_THROW(without->getDigitalSignatureCounter(), SecurityApi::NotSupportedException);
    EXPECT_TRUE(traced("Getting digital signature counter..."));

    // A manager that refuses still counts as support, yet reading the counter gives 0 instead of
    // passing the refusal on.
    auto refusing = makeBox(FakeProfile::Seccos, [](FakeMediaFactory& factory) {
        auto counters = std::make_unique<ZsTest::FakeSignatureCountManager>();
        counters->refuse();
        factory.setSignatureCountManager(std::move(counters));
    });
    EXPECT_TRUE(refusing->isSignatureCounterSupported());
    EXPECT_EQ(refusing->getSignatureCounter(), 0);

    auto counting = makeBox(FakeProfile::Seccos, [](FakeMediaFactory& factory) {
        factory.setSignatureCountManager(std::make_unique<ZsTest::FakeSignatureCountManager>());
    });
    // Counters are filed under a key and an account, so the test must use the account the box has
    // selected, or the box would look elsewhere.
    const BankingAccount selected = counting->getSelectedBankAccount();
    SecurityApi::SignatureCountManager& counters = *counting->fake().getSignatureCountManager();
    // Different values under identifiers 0 and 6 show that the two getters do not read the same
    // counter.
    counters.setSignatureCounter(SecurityApi::KeyIdentifier(0, selected), 17);
    counters.setSignatureCounter(SecurityApi::KeyIdentifier(6, selected), 3);
    EXPECT_EQ(counting->getSignatureCounter(), 17);
    EXPECT_EQ(counting->getDigitalSignatureCounter(), 3);

    // This medium has a working counter manager, so the exception is due to the profile and not to
    // a lack of counters.
    auto rdh2 = makeBox(FakeProfile::Rdh2, [](FakeMediaFactory& factory) {
        factory.setSignatureCountManager(std::make_unique<ZsTest::FakeSignatureCountManager>());
    });
    EXPECT_THROW(rdh2->getDigitalSignatureCounter(), SecurityApi::NotSupportedException);
}

TEST_F(SecurityBoxUserData, PukLengthsAreCheckedAgainstInclusiveBounds)
{
    auto box = makeBox(FakeProfile::Seccos);
    // The lengths 5 to 9 step over each bound by one. Length 6 passes only as a digital PUK, 8 as
    // either, and 9 as neither.
    const struct {
        int length;
        bool puk;        // bounds 8..8
        bool digitalPuk; // bounds 6..8
    } cases[] = {
        {5, false, false}, {6, false, true}, {7, false, true}, {8, true, true}, {9, false, false}};
    for (const auto& c : cases) {
        const ByteArray value(static_cast<uint32_t>(c.length), '1');
        EXPECT_EQ(box->isPukValid(value), c.puk) << c.length;
        EXPECT_EQ(box->isDigitalPukValid(value), c.digitalPuk) << c.length;
    }

    // Without a PUK the check throws instead of answering false, even for a value of 8 digits that
    // Seccos accepts.
    auto des = makeBox(FakeProfile::Des1);
    EXPECT_EQ(ZsTest::messageOf<SecurityApi::NotSupportedException>(
                  [&] { des->isPukValid(ByteArray(8, '1')); }),
              "PUK missing.");
    EXPECT_EQ(ZsTest::messageOf<SecurityApi::NotSupportedException>(
                  [&] { des->getMaxDigitalPukLength(); }),
              "Digital PUK missing.");
}

TEST_F(SecurityBoxUserData, RetryCounterIsReadAndTraced)
{
    // No PIN has been tried on this box, so there is no counter to report and the read throws, but
    // its trace line is written all the same.
    auto box = makeBox();
    EXPECT_EQ(
        ZsTest::messageOf<SecurityApi::SimpleException>([&] { box->getLastPinRetryCounter(); }),
        "Retry counter not set.");
    EXPECT_TRUE(traced("Getting last PIN retry counter..."));
}

} // namespace
