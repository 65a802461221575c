/*
 * Drives the box's calls for bank entries, bank keys, user keys and secure messaging, and checks
 * their effect on the medium behind it. CardWithBankEntry uses a simulated SECCOS card whose
 * command log shows what was sent; FakeCardRun swaps a fake medium into an already started box, so
 * that other medium types can be played. Both leave the box with the entry 276/10020030 selected.
 * Tests that count commands or key store requests clear the log or note the counter after this
 * set-up, since the set-up causes traffic too.
 */
#include "support/CardFrontEnd.h"
#include "support/FakeMedia.h"

#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Values/HashValueInfo.h"
#include "SecurityBox/CardSecurityBox.h"

#include "CardBoxRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace CardBoxTest;
using SecurityApi::PublicKeyRSA;

namespace {

const std::string kCountry = "276";
const std::string kBank = "10020030";

// Builds a key that can be stored, hashed and compared but is not meant for real RSA work: the
// modulus is 128 times the fill byte (1024 bits), the exponent 65537. Another fill byte gives
// another modulus and so another hash value.
PublicKeyRSA bankKey(char fill, uint16_t number, uint16_t version)
{
    // The explicit length 3 is needed because the exponent has a zero byte in the middle; without
    // it the string would end after the first byte and the exponent would be 1.
    return PublicKeyRSA(ByteArray(std::string(128, fill)),
                        ByteArray(std::string("\x01\x00\x01", 3)), number, version, "bank");
}

// Counts the logged commands whose second byte, the instruction byte of an APDU, is the given one.
// The log runs from the last clearLog, so callers clear it just before the step they measure.
size_t commandsOf(const CardSim::SimulatedCard& card, uint8_t ins)
{
    return static_cast<size_t>(
        std::count_if(card.log().begin(), card.log().end(), [ins](const CardSim::Bytes& command) {
            return command.size() > 1 && command[1] == ins;
        }));
}

constexpr uint8_t kUpdateRecord = 0xDC;

// A SECCOS 7 card in the first vpcd reader with one bank entry, selected in
// the run's box, the card PIN given.
struct CardWithBankEntry {
    // The order matters: the card must be in the reader before initCardReader looks for it, and
    // the PIN is given before the entry is written.
    CardWithBankEntry()
    {
        front.insert(0, seccos);
        run.box->initCardReader(nullptr);
        run.box->setPin(ByteArray(std::string("card1234")));
        run.box->addBankAccount(kCountry, kBank, "hbci.example.org");
    }
    CardSecurityBox& box() { return dynamic_cast<CardSecurityBox&>(*run.box); }

    // Members are destroyed in reverse order, so the box in run goes while the front end with its
    // reader still exists.
    ZsTest::CardFrontEnd front;
    std::shared_ptr<CardSim::SimulatedCard> seccos = card(7);
    BoxRun run;
};

// The fake medium's factory, counting the requests for its key store and
// answering the hash value information a test gives.
class FakeCardFactory final : public ZsTest::FakeMediaFactory {
public:
    FakeCardFactory() : ZsTest::FakeMediaFactory(SecurityApi::CallBackContainer()) {}

    // Counts and then passes on to the fake, so the key store behaves as usual while a test can
    // tell whether the box asked for it.
    SecurityApi::PublicKeyStore* getPublicKeyStore() override
    {
        ++storeRequests;
        return FakeMediaFactory::getPublicKeyStore();
    }
    SecurityApi::BankManager* getBankManager() override { return &banks_; }

    int storeRequests = 0;
    std::optional<SecurityApi::HashValueInfo> hashValueInfo;

private:
    class Banks final : public ZsTest::FakeBankManager {
    public:
        // Runs while the factory is still being constructed. Taking the medium is possible because
        // the base class that provides it is complete by then; the owner's other members should
        // not be used here.
        explicit Banks(FakeCardFactory& owner)
            : ZsTest::FakeBankManager(&owner.medium()), owner_(owner)
        {
        }
        SecurityApi::HashValueInfo
        getHashValueInfo(const SecurityApi::BankingAccount& account) override
        {
            // The owner's value is looked at on every call, so a test can change the answer
            // between two calls on the same box. While it is empty, the fake's usual answer
            // applies.
            return owner_.hashValueInfo ? *owner_.hashValueInfo
                                        : FakeBankManager::getHashValueInfo(account);
        }

    private:
        FakeCardFactory& owner_;
    };

    // Holds a reference to the enclosing factory, so a copied factory would have a bank manager
    // that still answers for the original.
    Banks banks_{*this};
};

// The box of a found SECCOS card, switched to a fake medium of the given
// medium type code with one selected bank entry.
struct FakeCardRun {
    // A SECCOS card is found first, because the box needs a successful start; setStartedCard then
    // replaces the medium and its type. The account is added only after that, so the entry lands
    // in the fake medium and not on the simulated card.
    explicit FakeCardRun(int32_t mediumType)
    {
        front.insert(0, card(7));
        run.box->initCardReader(nullptr);
        auto& box = dynamic_cast<CardSecurityBox&>(*run.box);
        box.setStartedCard({factory, mediumType, true});
        run.box->addBankAccount(kCountry, kBank, "hbci.example.org");
    }

    ZsTest::CardFrontEnd front;
    BoxRun run;
    HeapObjectPtr<FakeCardFactory> factory = makeHeapObject<FakeCardFactory>();
};

TEST(CardBankData, ANewBankIdentityTakesTheSeccosBankKeysAlongWithoutReactivating)
{
    // One case changes the bank code and keeps country 276; the other changes the country and
    // keeps the bank. The country "40" is filled up to three digits, so it must read back as
    // "040".
    const struct {
        bool bankCode;
        std::string value;
        std::string country;
        std::string bank;
    } cases[] = {
        {true, "50010517", kCountry, "50010517"},
        {false, "40", "040", kBank},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CardWithBankEntry card;
        const PublicKeyRSA signKey = bankKey('\xC1', 3, 7);
        const PublicKeyRSA cipherKey = bankKey('\xC7', 3, 7);
        card.run.box->setBankSignKey(signKey);
        card.run.box->setBankCiphKey(cipherKey);
        card.run.box->activateBankSignKey();
        // Storing and activating the keys also writes to the card; clearing the log here leaves
        // just the rename to be counted.
        card.seccos->clearLog();
        if (c.bankCode) {
            card.run.box->setBankCode(c.value);
        } else {
            card.run.box->setCountryCode(c.value);
        }
        // The entry is renamed in one write; its key states and hash value
        // stay as they were.
        EXPECT_EQ(commandsOf(*card.seccos, kUpdateRecord), 1u);
        const SecurityApi::BankingAccount account = card.run.box->getSelectedBankAccount();
        EXPECT_EQ(account.getCountryCode(), c.country);
        EXPECT_EQ(account.getBankCode(), c.bank);
        // The keys are read under the new identity, so these checks fail if they stayed behind
        // under the old one.
        EXPECT_EQ(card.run.box->getBankSignKey().getModulus(), signKey.getModulus());
        EXPECT_EQ(card.run.box->getBankCiphKey().getModulus(), cipherKey.getModulus());
        EXPECT_TRUE(card.run.box->verifyBankKeyHashValue());
        EXPECT_NE(card.run.trace().find(c.bankCode ? "Setting new bank code..."
                                                   : "Setting new country code..."),
                  std::string::npos);
        // The card holds the entry under its new identity only.
        card.run.box->selectBankAccount(c.country, c.bank, "");
        // Finding the old identity would mean that the rename had added a second entry instead of
        // changing the first.
        EXPECT_THROW(card.run.box->selectBankAccount(kCountry, kBank, ""),
                     SecurityApi::BaseException);
    }
}

// Medium type 2 has no bank keys to take along: the key store counter must not move, while the
// entry on the medium and the box's own selected account both show the new code.
TEST(CardBankData, ADesCardOnlyRenamesItsEntry)
{
    FakeCardRun fake(2);
    const int before = fake.factory->storeRequests;
    fake.run.box->setBankCode("50010517");
    EXPECT_EQ(fake.factory->storeRequests, before);
    EXPECT_EQ(fake.factory->medium().entryAt(1)->account.getBankCode(), "50010517");
    EXPECT_EQ(fake.run.box->getSelectedBankAccount().getBankCode(), "50010517");
    EXPECT_EQ(fake.run.box->getSelectedBankAccount().getCountryCode(), kCountry);
}

TEST(CardBankData, TheBankSigningKeyNumberAndVersionComeFromTheHashValue)
{
    // Number 3 and version 7 go in with the key, and activating it records them with its hash
    // value. The trace line checked below shows that the version was read from there.
    CardWithBankEntry card;
    card.run.box->setBankSignKey(bankKey('\xC1', 3, 7));
    card.run.box->activateBankSignKey();
    EXPECT_EQ(card.run.box->getBankSignKeyNumber(), 3);
    EXPECT_EQ(card.run.box->getBankSignKeyVersion(), 7);
    EXPECT_TRUE(card.run.box->verifyBankKeyHashValue());
    const std::string trace = card.run.trace();
    EXPECT_NE(trace.find("Getting bank signing key version from hash value info..."),
              std::string::npos);
    EXPECT_NE(trace.find("Bank signing key version: 7"), std::string::npos);
    EXPECT_NE(trace.find("hash value on card : "), std::string::npos);
    EXPECT_NE(trace.find("hash value for key : "), std::string::npos);
    // Another key than the one the card's hash value was made of.
    card.run.box->setBankSignKey(bankKey('\xC2', 3, 7));
    // The new key was stored but not activated, so the card still holds the hash value of the
    // first one. The mismatch is reported as false, not as an exception.
    EXPECT_FALSE(card.run.box->verifyBankKeyHashValue());
}

TEST(CardBankData, KeyVersionTextsReadAsTheirLeadingDecimalNumber)
{
    // "012" gives 12, so a leading zero does not mean octal; "9x" stops at the letter and gives 9;
    // "x1" has no leading digit and gives 0 instead of an error.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"07", 7}, {"7", 7}, {"012", 12}, {"9x", 9}, {"x1", 0}};
    FakeCardRun fake(6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Number and version get the same text, so one expected value serves both getters. The
        // emplace replaces the value of the round before, and the same box sees it.
        fake.factory->hashValueInfo.emplace(ByteArray(std::string(20, '\x11')),
                                            ByteArray(std::string(c.text)),
                                            ByteArray(std::string(c.text)), 1);
        EXPECT_EQ(fake.run.box->getBankSignKeyVersion(), c.value);
        EXPECT_EQ(fake.run.box->getBankSignKeyNumber(), c.value);
    }
}

TEST(CardBankData, UserKeysOnTheCardAreDeactivatedAndRdh5InformationKeepsTheHash)
{
    CardWithBankEntry card;
    card.run.box->activateUserKeys();
    ASSERT_TRUE(card.run.box->isUserSignKeyActive());
    card.run.box->deactivateUserKeys();
    EXPECT_FALSE(card.run.box->isUserSignKeyActive());
    EXPECT_FALSE(card.run.box->isUserCiphKeyActive());
    // With both keys inactive nothing is written.
    card.seccos->clearLog();
    card.run.box->deactivateUserKeys();
    EXPECT_EQ(commandsOf(*card.seccos, kUpdateRecord), 0u);

    // The nines make the change visible: the signing key number 5 read back below can only come
    // from updateUserInfoToRdh5. The bank key version must still be 7 after it, as the hash value
    // information is kept.
    card.run.box->updateUserKeyInfo(9, 1, 9, 1, 9, 1);
    card.run.box->setBankSignKey(bankKey('\xC1', 3, 7));
    card.run.box->activateBankSignKey();
    EXPECT_TRUE(card.box().updateUserInfoToRdh5());
    EXPECT_EQ(card.run.box->getUserSignKeyNumber(), 5);
    EXPECT_EQ(card.run.box->getUserSignKeyVersion(), 1);
    EXPECT_EQ(card.run.box->getBankSignKeyVersion(), 7);
    EXPECT_NE(card.run.trace().find("Updating user info to RDH5"), std::string::npos);
}

TEST(CardBankData, SecureMessagingCommandsReachTheCardAsTheyAreAndEveryAnswerComesBack)
{
    // The first answer is an error status without data, which must come back as a response and not
    // as an exception. The second carries data objects as secure messaging uses them; being
    // scripted, its checksum bytes need not be genuine.
    const struct {
        CardSim::Bytes command;
        CardSim::Response answer;
    } cases[] = {
        {{0x0C, 0xB2, 0x01, 0x0C, 0x00}, {{}, 0x6A82}},
        {{0x0C, 0xB0, 0x00, 0x00, 0x04, 0x87, 0x02, 0x01, 0x42},
         {{0x99, 0x02, 0x90, 0x00, 0x8E, 0x04, 0x01, 0x02, 0x03, 0x04}, 0x9000}},
    };
    CardWithBankEntry card;
    for (const auto& c : cases) {
        SCOPED_TRACE(hexOf(c.command));
        card.seccos->scriptAnswer(c.command, c.answer);
        card.seccos->clearLog();
        const SecurityApi::CardResponse response = card.run.box->sendSecureMessagingCommand(
            ByteArray(c.command.data(), static_cast<uint32_t>(c.command.size())));
        EXPECT_EQ(response.getStatusWord(), c.answer.statusWord);
        EXPECT_EQ(response.getData().toHexString(), hexOf(c.answer.data));
        // The log must hold this one command, byte for byte: no selection before it, no follow-up
        // after it and no change to its class byte.
        EXPECT_EQ(card.seccos->log(), std::vector<CardSim::Bytes>{c.command});
    }
    EXPECT_NE(card.run.trace().find("Sending secure messaging command to card..."),
              std::string::npos);
    // The card's selection after secure messaging is unknown: the master
    // file is selected again even though the card medium thinks it current.
    card.seccos->clearLog();
    card.run.box->forceSelectMF();
    // The second call comes right after a successful selection. If the box trusted the remembered
    // selection, this call would send nothing and the log would hold one command instead of two.
    card.run.box->forceSelectMF();
    EXPECT_EQ(card.seccos->log(),
              (std::vector<CardSim::Bytes>{{0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00},
                                           {0x00, 0xA4, 0x00, 0x0C, 0x02, 0x3F, 0x00}}));
}

TEST(CardBankData, ACardOtherThanSeccosGetsNoSecureMessagingAndKeepsItsKeys)
{
    FakeCardRun fake(3);
    // The trace so far belongs to the set-up. Its length is noted so that the checks for absent
    // lines judge only what the calls below write.
    const size_t before = fake.run.trace().size();
    const uint64_t apdus = fake.front.apduCount(0);
    try {
        fake.run.box->sendSecureMessagingCommand(ByteArray(std::string("\x0C\xB2\x01\x0C", 4)));
        // ADD_FAILURE records the failure and goes on, where FAIL would return and leave the later
        // calls unchecked.
        ADD_FAILURE() << "sent";
    } catch (const SecurityApi::NotSupportedException& e) {
        EXPECT_EQ(e.getMessage(), "Secure Messaging only supported by SECCOS cards.");
    }
    try {
        fake.run.box->verifyBankKeyHashValue();
        ADD_FAILURE() << "verified";
    } catch (const SecurityApi::NotSupportedException& e) {
        EXPECT_EQ(e.getMessage(), "Bank key hash value only supported by seccos cards");
    }
    // Unlike the two calls above, these do not throw on this medium: deactivateUserKeys leaves the
    // keys active, updateUserInfoToRdh5 answers false, and forceSelectMF sends nothing to the
    // reader.
    fake.run.box->activateUserKeys();
    fake.run.box->deactivateUserKeys();
    EXPECT_TRUE(fake.run.box->isUserSignKeyActive());
    EXPECT_FALSE(dynamic_cast<CardSecurityBox&>(*fake.run.box).updateUserInfoToRdh5());
    fake.run.box->forceSelectMF();
    // The SECCOS card still in the reader heard nothing of it.
    EXPECT_EQ(fake.front.apduCount(0), apdus);
    const std::string trace = fake.run.trace().substr(before);
    EXPECT_NE(trace.find("Cannot send secure messaging command to non-SECCOS cards."),
              std::string::npos);
    EXPECT_EQ(trace.find("Sending secure messaging command to card..."), std::string::npos);
    EXPECT_EQ(trace.find("Deactivating user keys..."), std::string::npos);
}

} // namespace
