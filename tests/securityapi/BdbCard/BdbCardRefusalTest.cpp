/*
 * Brings a card into a known state, keeps a copy of its files, makes a call that must be refused
 * and then compares exception, message, command log and files. The fixture holds that copy, so a
 * test that writes on purpose has to take it again before the refused call. Every test runs once
 * for each of the two slot counts, which the fixture passes on when it starts the card.
 */
#include "BdbCardKeyTestBase.h"

#include "BdbCard/BdbCardHybridDecrypter.h"
#include "BdbCard/BdbCardHybridEncrypter.h"
#include "BdbCard/BdbCardKeyGenerator.h"
#include "BdbCard/BdbCardKeyInfoManager.h"
#include "BdbCard/BdbCardKeyStateManager.h"
#include "BdbCard/BdbCardPublicKeyStore.h"
#include "BdbCard/BdbCardSignatureCountManager.h"
#include "BdbCard/BdbCardSignatureVerifier.h"
#include "BdbCard/BdbCardSigner.h"
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/ContentException.h"
#include "Common/Exceptions/NoSpaceException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/PublicKeyRSA.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Calls the BDB card refuses are refused before the card is written: its
// files hold afterwards what they held before, on cards of five and of seven
// bank slots.

namespace ZsTest {
namespace {

using namespace SecurityApi;

// The test parameter is the number of bank slots. Both members below are filled while a test
// prepares its card and have no useful content before that.
class BdbCardRefusalTest : public BdbCardKeyTest, public ::testing::WithParamInterface<int> {
protected:
    // A ready card of the parameter's slot count with banks in slots 1 to
    // `banks`; the last one's bank signing key is stored and validated.
    void startWithBanks(int banks)
    {
        // The first argument is the card variant, the second the slot count of this run.
        startReady(2, GetParam());
        // At least one bank is needed, since the bank key below belongs to the account added last.
        // With five banks, `last` ends up in slot 5.
        for (int i = 1; i <= banks; ++i) {
            last = addBank("USER" + std::to_string(i));
        }
        const HeapObjectPtr<KeyIdentifier> bankKey = keys.getVerifySignKey(last);
        BdbCardPublicKeyStore(medium.get())
            .setKey(*bankKey, PublicKeyRSA(byteArrayOf(Bdb::modulusOf(0x42)),
                                           ByteArray::fromHex("010001"), 4, 2, "BANK"));
        // Storing a bank key does not validate it; that is a separate step, and it needs the
        // stored key.
        BdbCardKeyStateManager(medium.get()).activateKey(*bankKey);
        // Taken after all the preparation, so `before` includes the stored key and its validated
        // state. Clearing the log last leaves a test with its own commands alone.
        before = Bdb::contents(*card, options);
        card->clearLog();
    }

    void expectFilesUnchanged() const { EXPECT_EQ(Bdb::contents(*card, options), before); }

    BankingAccount last;
    std::vector<CardSim::Bytes> before;
};

INSTANTIATE_TEST_SUITE_P(Slots, BdbCardRefusalTest, ::testing::Values(5, 7),
                         [](const ::testing::TestParamInfo<int>& slots) {
                             // Gives names such as 5Slots, made of letters and digits because test
                             // names allow no other characters here.
                             return std::to_string(slots.param) + "Slots";
                         });

TEST_P(BdbCardRefusalTest, KeysOfAnAccountWithoutBankReferenceReachNoSlot)
{
    // All five slots with keys are filled, so a key access that fell back to slot 0 would hit real
    // content of slot 5 and show up as a change.
    startWithBanks(5);
    // Not chosen on the card: its keys would be slot 0's, which overlap
    // slot 5's (0x85 its signing key, 0x95 its bank signing key).
    const BankingAccount unchosen = account("USER9");
    BdbCardPublicKeyStore store(medium.get());
    BdbCardKeyStateManager states(medium.get());
    const PublicKeyRSA bankKey(byteArrayOf(Bdb::modulusOf(0x43)), ByteArray::fromHex("010001"), 1,
                               1, "OTHER");
    // Each call is wrapped in a function so that calls on quite different classes pass through the
    // same checks: same exception, same message, no command, same files.
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"key information",
         [&] { BdbCardKeyInfoManager(medium.get()).getKeyInfo(*keys.getEncryptionKey(unchosen)); }},
        {"bank cipher key stored",
         [&] { store.setKey(*keys.getEncryptionKey(unchosen), bankKey); }},
        {"bank signing key read", [&] { store.getKey(*keys.getVerifySignKey(unchosen)); }},
        {"user key read", [&] { store.getKey(*keys.getSigningKey(unchosen)); }},
        {"buffer key read", [&] { store.getKey(*keys.getSigningKeyBuffer(unchosen)); }},
        {"signature",
         [&] {
             BdbCardSigner(medium.get())
                 .signHashValueDefault(*keys.getSigningKey(unchosen), ByteArray(20, 0x11));
         }},
        {"bank signature checked",
         [&] {
             BdbCardSignatureVerifier(medium.get(), &store)
                 .verifyDataDefault(*keys.getVerifySignKey(unchosen), ByteArray(std::string("x")),
                                    ByteArray(96, 0x22));
         }},
        {"message key enciphered",
         [&] {
             BdbCardHybridEncrypter(medium.get())
                 .encryptMessageKey(*keys.getEncryptionKey(unchosen), ByteArray(16, 0x33));
         }},
        {"message key deciphered",
         [&] {
             BdbCardHybridDecrypter(medium.get())
                 .deCryptMessageKey(*keys.getDecryptionKey(unchosen), ByteArray(96, 0x44), 0);
         }},
        {"user key generated",
         [&] { BdbCardKeyGenerator(medium.get()).generateKeys(*keys.getSigningKey(unchosen)); }},
        {"bank key validated", [&] { states.activateKey(*keys.getVerifySignKey(unchosen)); }},
        {"bank key invalidated", [&] { states.deactivateKey(*keys.getEncryptionKey(unchosen)); }},
        {"user key activated", [&] { states.activateKey(*keys.getDecryptionKey(unchosen)); }},
        {"signature counter",
         [&] {
             BdbCardSignatureCountManager(medium.get())
                 .getSignatureCounter(*keys.getSigningKey(unchosen));
         }},
        {"key numbers noted",
         [&] {
             BdbCardBankManager(medium.get(), false)
                 .updateInfoUserKey(unchosen, KeyInfo(1, 2), KeyInfo(1, 2), KeyInfo());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf<ContentException>(c.call),
                  formatMessage(MessageId::BankReferenceNotSet));
        // An empty log is stricter than unchanged files: the reference is checked before the card
        // is even read. The message takes the first log line only when the check fails, so an
        // empty log is not accessed.
        EXPECT_TRUE(log().empty()) << log().front();
        expectFilesUnchanged();
        // Keeps commands of one failed case from being counted against the next.
        card->clearLog();
    }
    // What the info mode asks before a bank is chosen is answered without
    // the card.
    const KeyState state = states.getKeyState(unchosen);
    // Without a bank reference there is no slot to look at, so a fixed state comes back: the
    // user's signing key as active, the bank's as not validated.
    EXPECT_TRUE(state.isUserSigningKeyActive());
    EXPECT_FALSE(state.isBankSigningKeyValidated());
    EXPECT_TRUE(log().empty());
}

TEST_P(BdbCardRefusalTest, AnEntryThatDoesNotFitIsNeitherWrittenNorKept)
{
    startReady(2, GetParam());
    BdbCardBankManager manager(medium.get(), false);
    BankingAccount first = account("USER1");
    first.addCustomerId("A1");
    first.addCustomerId("A2");
    manager.addBankingAccount(first);
    // Taken once slot 1 holds the first bank, because the refusals below must leave exactly that
    // entry in place.
    before = Bdb::contents(*card, options);
    // The two refused accounts differ in the field that is too long: a 35-character address here,
    // a 31-character customer ID below.
    const auto longAddress = [] {
        BankingAccount bank = account("USER2");
        bank.addCustomerId("B1");
        bank.setCommunicationAddress(std::string(35, 'h'));
        return bank;
    };
    const auto longId = [] {
        BankingAccount bank = account("USER2");
        bank.addCustomerId(std::string(31, 'C'));
        return bank;
    };
    for (const BankingAccount& refused : {longAddress(), longId()}) {
        // A copy, since the loop's element is constant and the later update should start from the
        // same untouched data.
        BankingAccount added = refused;
        EXPECT_EQ(failureOf<ParameterException>([&] { manager.addBankingAccount(added); }),
                  formatMessage(MessageId::ValueTooLong));
        expectFilesUnchanged();
        // Slot 2 stays empty, also for what is kept of it.
        EXPECT_EQ(failureOf<BankNotFoundException>([&] { manager.readEntry(2); }),
                  formatMessage(MessageId::BankNotFoundMedium));
        BankingAccount updated = refused;
        EXPECT_EQ(
            failureOf<ParameterException>([&] { manager.updateBankingAccount(first, updated); }),
            formatMessage(MessageId::ValueTooLong));
        expectFilesUnchanged();
        // The failed update must not leave part of USER2 in the entry for slot 1; user, address
        // and both customer IDs are still those of the first bank.
        const BankingAccount kept = manager.readEntry(1);
        EXPECT_EQ(kept.getUserId(), "USER1");
        EXPECT_EQ(kept.getCommunicationAddress(), "hbci.example.de");
        EXPECT_EQ(kept.getCustomerIds(), (std::vector<std::string>{"A1", "A2"}));
    }
    // A key name stored next writes the card's slot, not a half-made one.
    BankingAccount second = account("USER2");
    // The reference is set by hand because no bank was added to slot 2, yet the next call needs to
    // know the slot.
    second.setBankReference(2);
    manager.setBankKeyName(second, ByteArray(std::string("BANK")));
    EXPECT_EQ(failureOf<BankNotFoundException>([&] { manager.readEntry(2); }),
              formatMessage(MessageId::BankNotFoundMedium));
    // Looks at the card's record directly, past the manager. A first byte of FF marks the slot as
    // still empty, so storing the name did not bring the refused entry onto the card.
    EXPECT_EQ(card->recordContent(Bdb::kEfBnk, 2).at(0), 0xFF);
}

TEST_P(BdbCardRefusalTest, OnlyTheFiveSlotsWithKeysTakeABank)
{
    // The run with seven slots is the telling one: two bank records are still free there, but no
    // keys belong to them, so the sixth bank is refused as on the smaller card.
    startWithBanks(5);
    BankingAccount sixth = account("USER6");
    EXPECT_EQ(failureOf<NoSpaceException>(
                  [&] { BdbCardBankManager(medium.get(), false).addBankingAccount(sixth); }),
              formatMessage(MessageId::NoMoreFreeBankEntries));
    expectFilesUnchanged();
    // 00DC is UPDATE RECORD; the refusal comes before the first one.
    EXPECT_TRUE(logStartingWith("00DC").empty());
}

TEST_P(BdbCardRefusalTest, RenewalOfAKeyAtVersion999GeneratesNothing)
{
    startWithBanks(1);
    const HeapObjectPtr<KeyIdentifier> key = keys.getSigningKey(last);
    BdbCardKeyGenerator generator(medium.get());
    // Generated and activated once, so that the next generation counts as a renewal and has to
    // raise the version.
    generator.generateKeys(*key);
    BdbCardKeyStateManager(medium.get()).activateKey(*key);
    // Writes the version straight into the log entry of key 81, three digits from its sixth byte
    // on, to spare 998 renewals. The next version would be 1000, and four digits do not fit.
    card->writeTransparentContent(Bdb::kKeyLog, Bdb::keyLogOffset(0x81, options) + 5,
                                  {'9', '9', '9'});
    // The copy from the start is out of date after the generation and the write above, so it is
    // taken anew.
    before = Bdb::contents(*card, options);
    card->clearLog();
    EXPECT_EQ(failureOf<ParameterException>([&] { generator.generateKeys(*key); }),
              formatMessage(MessageId::InvalidVersionLength));
    // 0046 is the command that generates a key pair. It must not be sent, since a new pair without
    // a valid version could not be entered in the log.
    EXPECT_TRUE(logStartingWith("0046").empty());
    expectFilesUnchanged();
}

} // namespace
} // namespace ZsTest
