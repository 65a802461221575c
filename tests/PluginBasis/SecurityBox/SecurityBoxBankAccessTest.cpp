/*
 * Exercises the bank side of SecurityBox: account fields and the two bank keys are changed through
 * the box and then read back from the box, from the fake medium beneath it, or from both. makeBox
 * puts account() and two bank keys into entry 1, so a test knows the old values it must see
 * replaced or kept. A box gets the fixture's current logger when it is built, so a test that needs
 * an empty trace has to replace the logger before it calls makeBox.
 */
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Values/KeyTypes.h"
#include "support/FakeMediumSecurityBox.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::BankingAccount;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
using SecurityApi::PublicKeyRSA;
using ZsTest::FakeMediaFactory;
using ZsTest::FakeMediumSecurityBox;
using ZsTest::FakeProfile;

namespace {

// The communication service and the address add-on are left unset here; the first test relies on
// the service then reading as 0.
BankingAccount account()
{
    BankingAccount result;
    result.setCountryCode("280");
    result.setBankCode("12030000");
    result.setUserId("user1");
    result.setCustSysId("SYS1");
    result.setCommunicationAddress("hbci.example");
    result.addCustomerId("C1");
    return result;
}

class SecurityBoxBankAccess : public ::testing::Test {
protected:
    // With bankDataUsed set to false the entry is still filled, but the box is told not to use the
    // medium's bank data. A test can then tell from the values which source answered.
    HeapObjectPtr<FakeMediumSecurityBox> makeBox(FakeProfile profile = FakeProfile::Seccos,
                                                 bool bankDataUsed = true)
    {
        FakeMediumSecurityBox::Options options;
        options.profile = profile;
        options.bankDataUsed = bankDataUsed;
        options.logger = logger;
        options.prepare = [](FakeMediaFactory& factory) {
            // The entry has to be put in place before entryAt(1) is dereferenced on the next line.
            factory.medium().putEntry(1, account());
            // The reference matters: with a plain auto the keys would go into a copy and the entry
            // would stay without them.
            auto& keys = factory.medium().entryAt(1)->bankKeys;
            // The map key is the key type, 1 for signing and 2 for cipher. The fill bytes 0xC1 and
            // 0xC2 differ so that a mix-up of the two keys shows in the modulus.
            keys.emplace(1,
                         PublicKeyRSA(ByteArray(128, 0xC1), ByteArray(3, 0x01), 1, 1, "BANK-SIGN"));
            keys.emplace(2,
                         PublicKeyRSA(ByteArray(128, 0xC2), ByteArray(3, 0x01), 1, 1, "BANK-CIPH"));
        };
        return makeHeapObject<FakeMediumSecurityBox>(options);
    }

    // Looks in the logger the fixture holds now, which is the box's logger only if it was not
    // replaced after makeBox.
    bool traced(const std::string& line) const { return ZsTest::hasTraceLine(*logger, line); }

    // Declared before the logger, so it is constructed first and destroyed last.
    ZsTest::SettingsSandbox settings;
    HeapObjectPtr<Logger> logger = makeHeapObject<Logger>();
};

TEST_F(SecurityBoxBankAccess, ChangesReachTheEntryAndTheSelectionWithTheirTraceLines)
{
    // Each row pairs a trace line with a change and a predicate. The same predicate is applied to
    // the selected account and to the stored entry, so a change that reaches only one of them
    // fails.
    const struct {
        const char* line;
        std::function<void(SecurityBox&)> change;
        std::function<bool(const BankingAccount&)> applied;
    } cases[] = {
        {"Setting new communication address...",
         [](SecurityBox& b) { b.setCommunicationAddress(" new.example "); },
         [](const BankingAccount& a) { return a.getCommunicationAddress() == "new.example"; }},
        {"Setting new communication address add-on...",
         [](SecurityBox& b) { b.setCommunicationAddressAddOn("addon"); },
         [](const BankingAccount& a) { return a.getCommunicationAddressAddOn() == "addon"; }},
        {"Setting new communication service...",
         [](SecurityBox& b) { b.setCommunicationService(2); },
         [](const BankingAccount& a) { return a.getCommunicationService() == 2; }},
        {"Setting new system id...", [](SecurityBox& b) { b.setSystemId("SYS9"); },
         [](const BankingAccount& a) { return a.getCustSysId() == "SYS9"; }},
    };
    for (const auto& c : cases) {
        // A new box per row starts again from account(), so no row can pass on the effect of an
        // earlier one. The logger is shared by all rows, which works because their trace lines
        // differ.
        auto box = makeBox();
        c.change(*box);
        EXPECT_TRUE(traced(c.line)) << c.line;
        EXPECT_TRUE(c.applied(box->getSelectedBankAccount())) << c.line;
        EXPECT_TRUE(c.applied(box->fake().getBankManager()->getBankingAccount(1))) << c.line;
    }
    auto box = makeBox();
    EXPECT_EQ(box->getCommunicationAddress(), "hbci.example");
    EXPECT_EQ(box->getCommunicationService(), 0);
    EXPECT_EQ(box->getSystemId(), "SYS1");
    EXPECT_EQ(box->getCountryCode(), "280");
    EXPECT_EQ(box->getBankCode(), "12030000");
    EXPECT_TRUE(traced("Getting communication address..."));
    EXPECT_TRUE(traced("Getting communication service..."));
}

TEST_F(SecurityBoxBankAccess, ARefusedChangeLeavesTheOldAddress)
{
    auto box = makeBox();
    // The callback throws from within the bank manager, which stands for a medium that rejects the
    // change.
    box->fake().bankManager().failNext(
        [] { throw SecurityApi::ParameterException("refused", 1, "fake"); });
    EXPECT_THROW(box->setCommunicationAddress("new.example"), SecurityApi::ParameterException);
    // The box must not take over the new address before the medium has accepted it.
    EXPECT_EQ(box->getCommunicationAddress(), "hbci.example");
}

TEST_F(SecurityBoxBankAccess, WithoutMediumBankDataTheRecordedCodesAnswer)
{
    auto box = makeBox(FakeProfile::Seccos, false);
    // The recorded bank code differs from the 12030000 in the entry, so the check below shows that
    // the answer does not come from the medium.
    box->recordBankAccess("280", "99999999", "u");
    EXPECT_EQ(box->getBankCode(), "99999999");
    // recordBankAccess takes no system id, and the SYS1 of the entry must not show through.
    EXPECT_EQ(box->getSystemId(), "");
}

TEST_F(SecurityBoxBankAccess, UpdatingTheAccountOnlyAddsMissingCustomerIds)
{
    auto box = makeBox();
    // C1 is already in the entry and C2 is passed twice, so the result must be C1 followed by a
    // single C2.
    box->updateBankAccount("user2", "SYS2", "addr", "add-on", 3, {"C1", "C2", "C2"});
    EXPECT_TRUE(traced("Updating bank account..."));
    const BankingAccount stored = box->fake().getBankManager()->getBankingAccount(1);
    EXPECT_EQ(stored.getCustomerIds(), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(stored.getUserId(), "user2");
    EXPECT_EQ(stored.getCommunicationAddressAddOn(), "add-on");
    EXPECT_EQ(box->getCustomerIds(), (std::vector<std::string>{"C1", "C2"}));
}

TEST_F(SecurityBoxBankAccess, AReplacedBankKeyKeepsItsNameAndIsValidated)
{
    const struct {
        bool signingKey;
        int32_t keyType;
        const char* name;
        const char* line;
    } cases[] = {{true, 1, "BANK-SIGN", "Updating bank signing key..."},
                 {false, 2, "BANK-CIPH", "Updating bank cipher key..."}};
    for (const auto& c : cases) {
        auto box = makeBox();
        // The hex text gives 129 bytes: one leading zero and 128 bytes of 0xDD. The size check of
        // 128 below expects the zero byte to be dropped.
        const ByteArray modulus = ByteArray::fromHex("00" + std::string(256, 'D'));
        if (c.signingKey) {
            // Number and version are cut to 16 bits: 70000 - 65536 = 4464, the value expected for
            // both below.
            box->updateBankSignKey(modulus, ByteArray(3, 0x01), 70000, 70000);
        } else {
            box->updateBankCiphKey(modulus, ByteArray(3, 0x01), 70000, 70000);
        }
        EXPECT_TRUE(traced(c.line));
        const SecurityApi::KeyIdentifier key(c.keyType, box->getSelectedBankAccount());
        const PublicKeyRSA stored = box->fake().getPublicKeyStore()->getKey(key);
        // The update call passes no name, so the name must be carried over from the key being
        // replaced.
        EXPECT_EQ(stored.getName(), c.name);
        EXPECT_EQ(stored.getKeyNumber(), 4464);
        EXPECT_EQ(stored.getKeyVersion(), 4464);
        EXPECT_EQ(stored.getModulus().size(), 128u);
        const SecurityApi::KeyState state = box->getKeyState();
        EXPECT_EQ(c.signingKey ? state.isBankSigningKeyValidated()
                               : state.isBankCipherKeyValidated(),
                  true);
    }
}

TEST_F(SecurityBoxBankAccess, DesCardsKeepTheirBankKeysSilently)
{
    for (const FakeProfile profile : {FakeProfile::Des0, FakeProfile::Des1}) {
        // Each profile gets an empty trace, so the search for "Updating" below covers only the
        // calls of this pass.
        logger = makeHeapObject<Logger>();
        auto box = makeBox(profile);
        box->updateBankSignKey(ByteArray(128, 0xDD), ByteArray(3, 0x01), 2, 2);
        box->updateBankCiphKey(ByteArray(128, 0xDD), ByteArray(3, 0x01), 2, 2);
        // The common first word covers the trace lines of both the signing and the cipher update.
        EXPECT_EQ(logger->getTraceText().find("Updating"), std::string::npos);
        const SecurityApi::KeyIdentifier key(1, box->getSelectedBankAccount());
        EXPECT_EQ(box->fake().getPublicKeyStore()->getKey(key).getModulus(), ByteArray(128, 0xC1));
    }
}

TEST_F(SecurityBoxBankAccess, BankKeysAreReadStoredAndValidatedPerKind)
{
    const struct {
        bool signingKey;
        const char* storedName;
        const char* reading;
        const char* setting;
        const char* activating;
    } cases[] = {{true, "BANK-SIGN", "Getting bank signing key...", "Setting bank sign key",
                  "Activating bank sign key..."},
                 {false, "BANK-CIPH", "Getting bank cipher key...", "Setting bank ciph key",
                  "Activating bank ciph key..."}};
    for (const auto& c : cases) {
        // Besides separating the rows, this leaves the last logger without the signing key's trace
        // line, which the final check of the test needs.
        logger = makeHeapObject<Logger>();
        auto box = makeBox();
        SecurityBox& b = *box;
        // Read before the key is set, so it must still show the name seeded by makeBox.
        EXPECT_EQ((c.signingKey ? b.getBankSignKey() : b.getBankCiphKey()).getName(), c.storedName);
        const ByteArray modulus(128, 0x5A);
        if (c.signingKey) {
            // Unlike the update calls, this one passes a name; it must come back trimmed, " NEW "
            // as "NEW". The number wraps to 4464 as 70000 - 65536.
            b.setBankSignKey(modulus, ByteArray(3, 0x01), 70000, 3, " NEW ");
            // Setting and activating are separate calls, and the validated flag is checked only
            // after both.
            b.activateBankSignKey();
        } else {
            b.setBankCiphKey(modulus, ByteArray(3, 0x01), 70000, 3, " NEW ");
            b.activateBankCiphKey();
        }
        const PublicKeyRSA stored = c.signingKey ? b.getBankSignKey() : b.getBankCiphKey();
        EXPECT_EQ(stored.getModulus(), modulus);
        EXPECT_EQ(stored.getKeyNumber(), 4464);
        EXPECT_EQ(stored.getName(), "NEW");
        const SecurityApi::KeyState state = b.getKeyState();
        EXPECT_TRUE(c.signingKey ? state.isBankSigningKeyValidated()
                                 : state.isBankCipherKeyValidated());
        for (const char* line : {c.reading, c.setting, c.activating}) {
            EXPECT_TRUE(traced(line)) << line;
        }
    }

    // This box shares the logger of the cipher row. The seeded keys are in its entry too, yet both
    // getters must return an empty modulus.
    auto des = makeBox(FakeProfile::Des0);
    EXPECT_TRUE(des->getBankSignKey().getModulus().empty());
    EXPECT_TRUE(des->getBankCiphKey().getModulus().empty());
    // Only the signing line can be checked here, since the cipher row has already written "Getting
    // bank cipher key..." to the same logger.
    EXPECT_FALSE(traced("Getting bank signing key..."));
}

} // namespace
