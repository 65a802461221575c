// Changes whose file write fails (a full disk) stay out of the medium, so a
// later write of something else cannot save what the caller was told had
// failed.

#include "RdhCompanionFixture.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/FileIoException.h"
#include "Common/Values/KeyTypes.h"
#include "support/FileSizeLimit.h"

#include <functional>
#include <string>

using namespace SecurityApi;

namespace {

class RdhDiskRefusedWriteTest : public RdhCompanionTest {
protected:
    static BankingAccount accessFor(const std::string& userId)
    {
        BankingAccount account = ZsTest::rdhTestAccount();
        account.setUserId(userId);
        return account;
    }

    static bool holdsEntry(ZsTest::RdhMediumWithCompanions& opened, int32_t position)
    {
        try {
            (void)opened.banks->readEntry(position);
            return true;
        } catch (const BankNotFoundException&) {
            return false;
        }
    }

    // Runs `change` while no file can grow beyond a few bytes: the write
    // fails, and the file stays as it was.
    void refused(const std::function<void()>& change)
    {
        const std::string before = fileBytes();
        {
            const ZsTest::FileSizeLimit full(16);
            EXPECT_THROW(change(), FileIoException);
        }
        EXPECT_TRUE(fileBytes() == before);
    }
};

TEST_P(RdhDiskRefusedWriteTest, ARefusedAccessChangeIsNotSavedByTheNextWrite)
{
    auto& opened = open();
    BankingAccount oldUser = accessFor("OLDUSER");
    opened.banks->addBank(oldUser);
    const BankingAccount added = opened.banks->getBankingAccount(2);
    // The new account takes the old one's record only once it is written.
    BankingAccount newUser = accessFor("NEWUSER");
    refused([&] { opened.banks->updateBank(added, newUser); });
    EXPECT_EQ(newUser.getBankReference(), 1);
    EXPECT_EQ(opened.banks->getBankingAccount(2).getUserId(), "OLDUSER");

    opened.keyStates->lockKeys(file_.account);
    auto& again = reopen();
    EXPECT_EQ(again.banks->getBankingAccount(2).getUserId(), "OLDUSER");
    EXPECT_TRUE(again.keyStates->getKeyState(file_.account).isLocked());
}

TEST_P(RdhDiskRefusedWriteTest, NoCompanionKeepsAChangeItCouldNotWrite)
{
    using Opened = ZsTest::RdhMediumWithCompanions;
    const PublicKeyRSA otherBankKey(ByteArray(200, 0xC7), ByteArray::fromHex("010001"), 1, 9,
                                    "other");
    const struct {
        const char* name;
        std::function<void(Opened&)> change;
        // What the file read back says, as it was before the change.
        std::function<bool(Opened&)> unchanged;
    } cases[] = {
        {"new access",
         [](Opened& o) {
             BankingAccount added = accessFor("NEWUSER");
             o.banks->addBank(added);
         },
         [](Opened& o) { return !holdsEntry(o, 2); }},
        {"deleted access", [this](Opened& o) { o.banks->deleteBank(file_.account); },
         [](Opened& o) {
             return holdsEntry(o, 1) && o.banks->readEntry(1).getUserId() == "USER1";
         }},
        {"locked keys", [this](Opened& o) { o.keyStates->lockKeys(file_.account); },
         [this](Opened& o) { return !o.keyStates->getKeyState(file_.account).isLocked(); }},
        {"deactivated user keys",
         [this](Opened& o) { o.keyStates->deactivateKey(*keyOf(KeyType::UserSigning)); },
         [this](Opened& o) {
             return o.keyStates->getKeyState(file_.account).isUserSigningKeyActive();
         }},
        {"new bank key",
         [&](Opened& o) { o.publicKeys->setKey(*keyOf(KeyType::BankSignature), otherBankKey); },
         [this](Opened& o) {
             return o.publicKeys->getKey(*keyOf(KeyType::BankSignature)).getModulus() ==
                    file_.bankSigningKey->publicKey.getModulus();
         }},
        {"signature counter",
         [this](Opened& o) { o.counter->setSignatureCounter(*keyOf(KeyType::UserSigning), 77); },
         [this](Opened& o) {
             return o.counter->getSignatureCounter(*keyOf(KeyType::UserSigning)) != 77;
         }},
        {"new signing key",
         [this](Opened& o) { o.generator->generateKeys(*keyOf(KeyType::UserSigningBuffer)); },
         [this](Opened& o) {
             return !o.keyStates->getKeyState(file_.account).isSignatureKeyBuffered();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& opened = open();
        refused([&] { c.change(opened); });
        EXPECT_TRUE(c.unchanged(opened));
        // The next write writes the medium as it is.
        opened.medium->writeFile();
        EXPECT_TRUE(c.unchanged(reopen()));
    }
}

INSTANTIATE_RDH_COMPANION_SUITE(RdhDiskRefusedWriteTest);

} // namespace
