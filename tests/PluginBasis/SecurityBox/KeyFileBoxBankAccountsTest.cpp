// The bank accesses of the key-file boxes on real files: an RDH-2 file with
// the security library's medium and a four-store PKCS#12 file with the
// library's makers.

#include "KeyFileBoxFixture.h"

#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Core/Tools.h"
#include "SecurityBox/SoftSecurityBoxFactoryEBICS.h"
#include "support/ExceptionMessage.h"
#include "support/Pkcs12KeyFileMaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::BankingAccount;
using SecurityApi::ByteArray;
using SecurityApi::MessageId;

namespace ZsTest {
namespace {

// Used to make the four-store file and as the PIN of each box, so the two cannot drift apart.
constexpr const char* kPassword = "secret.word";

// The key state manager of another factory, whose next activation fails
// with an exception that is no BaseException.
class FailingActivation : public SecurityApi::KeyStateManager {
public:
    // Keeps only a reference, so the wrapped manager must outlive this object.
    explicit FailingActivation(SecurityApi::KeyStateManager& inner) : inner_(inner) {}

    SecurityApi::KeyState getKeyState(const BankingAccount& account) override
    {
        return inner_.getKeyState(account);
    }
    void lockKeys(const BankingAccount& account) override { inner_.lockKeys(account); }
    void unlockKeys(const BankingAccount& account) override { inner_.unlockKeys(account); }
    void activateKey(const SecurityApi::KeyIdentifier& key) override
    {
        // Fails once: the first call disarms and throws before the inner manager hears of it, so
        // no key is activated. Later calls go through.
        if (armed_) {
            armed_ = false;
            throw std::runtime_error("activation interrupted");
        }
        inner_.activateKey(key);
    }
    void deactivateKey(const SecurityApi::KeyIdentifier& key) override
    {
        inner_.deactivateKey(key);
    }
    void setRah(uint16_t bankReference, bool rah) override { inner_.setRah(bankReference, rah); }

private:
    SecurityApi::KeyStateManager& inner_;
    bool armed_ = true;
};

// The bank manager of another factory that counts how often reading an
// entry raised BankNotFoundException.
class CountingBankManager : public SecurityApi::BankManager {
public:
    explicit CountingBankManager(SecurityApi::BankManager& inner)
        : BankManager(nullptr), inner_(inner)
    {
    }

    void deleteBank(const BankingAccount& account) override { inner_.deleteBank(account); }
    int32_t getBankCount() override { return inner_.getBankCount(); }
    int32_t getUsedBankCount() override { return inner_.getUsedBankCount(); }
    int32_t getMaxCustomerIdCount() override { return inner_.getMaxCustomerIdCount(); }
    int32_t getMaxCustomerIdsPerBank() override { return inner_.getMaxCustomerIdsPerBank(); }
    int32_t getMediumLimit() override { return inner_.getMediumLimit(); }
    // Counts and then passes the same exception on, so the caller sees no difference from the
    // wrapped manager.
    BankingAccount readEntry(int32_t position) override
    {
        try {
            return inner_.readEntry(position);
        } catch (const SecurityApi::BankNotFoundException&) {
            ++raised;
            throw;
        }
    }
    // Not counted: an empty record is answered here with an empty optional instead of an
    // exception. A search that uses this call leaves raised at zero.
    std::optional<BankingAccount> findEntry(int32_t position) override
    {
        return inner_.findEntry(position);
    }
    void updateBankingAccount(const BankingAccount& oldAccount, BankingAccount& newAccount) override
    {
        inner_.updateBankingAccount(oldAccount, newAccount);
    }
    void addBankingAccount(BankingAccount& account) override { inner_.addBankingAccount(account); }

    int raised = 0;

private:
    SecurityApi::BankManager& inner_;
};

// Another factory's medium and companions, with FailingActivation as the
// key state manager and CountingBankManager as the bank manager.
class ForwardingFactory : public SecurityApi::MediaFactory {
public:
    // The parameter has been moved from by the time banks_ is built, so the bank manager is
    // fetched through the member inner_.
    explicit ForwardingFactory(SecurityApi::HeapObjectPtr<SecurityApi::MediaFactory> inner)
        : inner_(std::move(inner)), banks_(*inner_->getBankManager())
    {
    }

    SecurityApi::HybridEncrypter* getHybridEncrypter() override
    {
        return inner_->getHybridEncrypter();
    }
    SecurityApi::HybridDecrypter* getHybridDecrypter() override
    {
        return inner_->getHybridDecrypter();
    }
    SecurityApi::Signer* getSigner() override { return inner_->getSigner(); }
    SecurityApi::SignatureVerifier* getSignatureVerifier() override
    {
        return inner_->getSignatureVerifier();
    }
    SecurityApi::SignatureCountManager* getSignatureCountManager() override
    {
        return inner_->getSignatureCountManager();
    }
    SecurityApi::BankManager* getBankManager() override { return &banks_; }
    SecurityApi::KeyManager* getKeyManager() override { return inner_->getKeyManager(); }
    SecurityApi::Media* getMedia() override { return inner_->getMedia(); }
    SecurityApi::KeyGenerator* getKeyGenerator() override { return inner_->getKeyGenerator(); }
    SecurityApi::PublicKeyStore* getPublicKeyStore() override
    {
        return inner_->getPublicKeyStore();
    }
    SecurityApi::KeyStateManager* getKeyStateManager() override
    {
        // Created on first use and then kept. A new wrapper for each call would be armed again
        // each time, and no activation would ever get through.
        if (!failing_) {
            failing_ = std::make_unique<FailingActivation>(*inner_->getKeyStateManager());
        }
        return failing_.get();
    }
    SecurityApi::KeyInfoManager* getKeyInfoManager() override
    {
        return inner_->getKeyInfoManager();
    }
    SecurityApi::CertificateManager* getCertificateManager() override
    {
        return inner_->getCertificateManager();
    }

    const CountingBankManager& banks() const { return banks_; }

private:
    // Must stay declared before banks_, which is built from it and refers to a manager that
    // belongs to it. Destruction runs in reverse, so the references go before their target.
    SecurityApi::HeapObjectPtr<SecurityApi::MediaFactory> inner_;
    CountingBankManager banks_;
    std::unique_ptr<FailingActivation> failing_;
};

// Opens boxes over real files and checks changes from both sides: in the box that made them, and
// in a second box that reads the same file afresh. The second view shows that a change was written
// and not just remembered.
class KeyFileBoxBankAccounts : public KeyFileBoxFixture {
protected:
    // An HBCI box over an RDH-2 test file with a second access of another
    // bank (record 2); the file's own access (record 1) is selected.
    Ptr<SoftSecurityBoxHBCI> openRdh2WithTwoAccesses()
    {
        Ptr<SoftSecurityBoxHBCI> box = hbciBox(MediumKind::Rdh2, keyFile(RdhKind::Rdh2));
        // The PIN is set before the first access to the bank records, here and in the other
        // helpers.
        box->setPin(ByteArray(std::string_view(kPassword)));
        box->addBankAccount("280", "87654321", "other.example");
        // Adding an access also selects it, so the file's own access has to be selected again.
        box->selectBankAccount("280", "12345678", "USER1");
        return box;
    }

    // A fresh box over the same file, with the access of the bank selected.
    Ptr<SoftSecurityBoxHBCI> reopened(const std::string& bankCode)
    {
        // Takes its path from the fixture's file, so a key file must have been made before.
        // Nothing of the first box's state is passed on, only what that box wrote to disk.
        Ptr<SoftSecurityBoxHBCI> box = hbciBox(MediumKind::Rdh2, file.path);
        box->setPin(ByteArray(std::string_view(kPassword)));
        box->selectBankAccount("280", bankCode, "");
        return box;
    }

    // An EBICS box over a four-store PKCS#12 test file, made by the
    // library's makers except where `makers` is changed by the case.
    Ptr<SoftSecurityBoxEBICS> openFourStore(KeyFileMediaFactories makers)
    {
        Pkcs12KeyFileOptions options;
        // Must match the PIN given to the box below, or the file just made could not be opened.
        options.password = kPassword;
        options.fourStore = true;
        fourStore = writePkcs12KeyFile(dir.path() / "four.key", options);
        // The issuer settings come from the file just made, so they can be written only after it,
        // and they are in place before the box is created.
        settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n" +
                                  fourStore.issuerSettings());
        Ptr<InputParameters> given = parameters({{"UserName", base64Encode("Anna Muster")},
                                                 {"UserEmail", base64Encode("anna@example.org")}});
        const SoftSecurityBoxFactoryEBICS factory;
        // The makers decide which media factory reads the file, which lets a case put a wrapper
        // around one of them.
        Ptr<SoftSecurityBoxEBICS> box = SecurityApi::makeHeapObject<SoftSecurityBoxEBICS>(
            factory.parseSecurityMethod("X002/A006"), SignatureKindAuthentication, nullptr,
            fourStore.path.string(), logger, MediumKind::Rdh2, false, given, true,
            std::move(makers));
        box->setPin(ByteArray(std::string_view(kPassword)));
        box->selectBankAccount("280", "12345678", "USER1");
        return box;
    }

    // Writes an access of the bank at the record, with the bank's signing
    // key only.
    void writeAccess(BaseSecurityBox& box, int32_t position, const std::string& bankCode,
                     const SecurityApi::RsaPublicKey& bankKey)
    {
        // Positions count from 0 and records from 1: position 0 writes record 1. The second
        // modulus and exponent are passed empty, which leaves the access with the signing key
        // alone.
        box.writeBankAccount(position, "280", bankCode, "USER9", "new.example", "SYS9",
                             bankKey.getModulus(), bankKey.getExponent(), 1, 1, ByteArray(),
                             ByteArray(), 0, 0, "S", "V");
    }

    // Kept as a member because the tests need its path and the bank's signing key after the box
    // has been opened.
    Pkcs12KeyFile fourStore;
};

TEST_F(KeyFileBoxBankAccounts, ARefusedAccessLeavesTheRdh2FileAndTheSelectionAsTheyWere)
{
    const Ptr<SoftSecurityBoxHBCI> box = openRdh2WithTwoAccesses();
    // Taken after the second access was added, so the comparison covers only what the refused
    // write does.
    const std::string before = readTestFile(file.path);
    // The file's bank code holds 30 characters.
    EXPECT_EQ(messageOf<SecurityApi::ParameterException>([&] {
                  // One character more than the field holds: 31 against 30.
                  writeAccess(*box, 0, std::string(31, '9'), file.bankSigningKey->publicKey);
              }),
              SecurityApi::formatMessage(MessageId::ByteArrayAlreadyLongerThanSize));
    // Compared inside EXPECT_TRUE, so a failure does not print the binary content of both files.
    EXPECT_TRUE(readTestFile(file.path) == before);
    // The refused write aimed at record 1, which is also the selected one, so both the reference
    // and the bank code must be what they were.
    EXPECT_EQ(box->getBankAccount().getBankReference(), 1);
    EXPECT_EQ(box->getBankCode(), "12345678");

    // The selection still names the access it named.
    box->setCommunicationAddress("changed.example");
    const Ptr<SoftSecurityBoxHBCI> first = reopened("12345678");
    EXPECT_EQ(first->getBankAccount().getBankReference(), 1);
    EXPECT_EQ(first->getBankAccount().getCommunicationAddress(), "changed.example");
    EXPECT_EQ(first->getBankSignKey().getModulus(), file.bankSigningKey->publicKey.getModulus());
    // The user's key state must survive as well; a write undone halfway could bring back the
    // access but lose its keys.
    EXPECT_TRUE(first->isUserSignKeyActive());
    EXPECT_EQ(reopened("87654321")->getBankAccount().getCommunicationAddress(), "other.example");
}

TEST_F(KeyFileBoxBankAccounts, AWrittenAccessTakesTheRecordOfTheOldOne)
{
    const Ptr<SoftSecurityBoxHBCI> box = openRdh2WithTwoAccesses();
    // Position 0 is record 1, the selected one. The new access must take its place there and not
    // be appended as record 3.
    writeAccess(*box, 0, "55555555", file.bankSigningKey->publicKey);
    EXPECT_EQ(box->getBankAccount().getBankReference(), 1);
    EXPECT_EQ(box->getBankCode(), "55555555");
    const Ptr<SoftSecurityBoxHBCI> written = reopened("55555555");
    EXPECT_EQ(written->getBankAccount().getBankReference(), 1);
    EXPECT_EQ(written->getUserId(), "USER9");
    EXPECT_EQ(written->getBankSignKey().getModulus(), file.bankSigningKey->publicKey.getModulus());
    // Writing the bank's signing key also has to leave it marked as validated in the file, not
    // just stored.
    EXPECT_TRUE(written->getKeyState().isBankSigningKeyValidated());
    // The neighbour keeps its record number, so the old access was replaced in place and nothing
    // moved up.
    EXPECT_EQ(reopened("87654321")->getBankAccount().getBankReference(), 2);
}

TEST_F(KeyFileBoxBankAccounts, DeletingAnEarlierAccessKeepsTheSelectionOnItsAccess)
{
    const Ptr<SoftSecurityBoxHBCI> box = openRdh2WithTwoAccesses();
    box->selectBankAccount("280", "87654321", "");
    // The test means something only if a later record is selected than the one deleted, so it
    // stops here otherwise.
    ASSERT_EQ(box->getBankAccount().getBankReference(), 2);
    // Removes record 1, and the selected access moves up from record 2 to record 1. The selection
    // must follow the access and not keep the old number.
    box->deleteBankAccount(0);
    EXPECT_EQ(box->getBankAccount().getBankReference(), 1);
    EXPECT_EQ(box->getBankCode(), "87654321");

    // A write right after the move shows which record the box really uses. With the old number 2
    // it would miss the access, which now sits at record 1.
    box->setCommunicationAddress("moved.example");
    const Ptr<SoftSecurityBoxHBCI> again = reopened("87654321");
    EXPECT_EQ(again->getBankAccount().getBankReference(), 1);
    EXPECT_EQ(again->getBankAccount().getCommunicationAddress(), "moved.example");
}

TEST_F(KeyFileBoxBankAccounts, AnAddedAccessIsSelectedAtTheRecordTheMediumStoredItAt)
{
    // The same access twice: only the record the medium stored the second
    // one at tells them apart, and a following write must reach that one.
    const struct {
        const char* name;
        bool fourStore;
        int16_t firstAdded;
    } cases[] = {{"RDH-2", false, 3}, {"four stores", true, 2}};
    // firstAdded is the next free record: the RDH-2 file already holds two accesses, so the new
    // ones land at 3 and 4. The four-store file holds one, so they land at 2 and 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<BaseSecurityBox> box;
        if (c.fourStore) {
            box = openFourStore(libraryKeyFileMediaFactories());
        } else {
            box = openRdh2WithTwoAccesses();
        }
        box->addBankAccount("280", "87654321", "other.example");
        EXPECT_EQ(box->getBankAccount().getBankReference(), c.firstAdded);
        // Bank code and address equal those of the access just added, so looking the new one up by
        // its values could return the earlier record.
        box->addBankAccount("280", "87654321", "other.example");
        ASSERT_EQ(box->getBankAccount().getBankReference(), c.firstAdded + 1);

        // The write that must reach the second of the two equal records.
        box->setUserId("USER3");
        const std::vector<BankingAccount> entries = box->getAllBankAccounts();
        // Guards the indexing below: the list counts from 0, so record firstAdded + 1 sits at
        // index firstAdded. In the RDH-2 case that is record 4 at index 3.
        ASSERT_GT(entries.size(), static_cast<size_t>(c.firstAdded));
        // The earlier twin must be untouched; a user ID here would mean that the write went to the
        // first match.
        EXPECT_EQ(entries[static_cast<size_t>(c.firstAdded - 1)].getUserId(), "");
        EXPECT_EQ(entries[static_cast<size_t>(c.firstAdded)].getUserId(), "USER3");
        EXPECT_EQ(entries[static_cast<size_t>(c.firstAdded)].getBankReference(), c.firstAdded + 1);
    }
}

TEST_F(KeyFileBoxBankAccounts, ARefusedAccessLeavesTheFourStoreFileAsItWas)
{
    const Ptr<SoftSecurityBoxEBICS> box = openFourStore(libraryKeyFileMediaFactories());
    // A copy of the key, taken before the refused write, so the later comparison does not depend
    // on the box's state.
    const SecurityApi::PublicKeyRSA bankKey = box->getBankSignKey();
    const std::string before = readTestFile(fourStore.path);
    // Without a bank code the entry is no bank access.
    EXPECT_EQ(messageOf<SecurityApi::ParameterException>(
                  [&] { writeAccess(*box, 0, "", fourStore.bankSigningKey->publicKey); }),
              SecurityApi::formatMessage(MessageId::BankInvalidCodesNotSet));
    EXPECT_TRUE(readTestFile(fourStore.path) == before);
    EXPECT_EQ(box->getBankAccount().getBankReference(), 1);
    // The refused write carried a bank key too, so the key in use must still be the one read
    // before.
    EXPECT_EQ(box->getBankSignKey().getModulus(), bankKey.getModulus());
}

TEST_F(KeyFileBoxBankAccounts, SearchesAnswerEmptyRecordsWithoutAnException)
{
    const std::filesystem::path path = keyFile(RdhKind::Rdh2);
    Ptr<ForwardingFactory> made;
    // Puts the counting factory under the box. It is also kept in made, captured by reference, so
    // that the test can read the counter afterwards.
    substitute = [&](const SecurityApi::CallBackContainer& callbacks) -> FactoryPtr {
        made = SecurityApi::makeHeapObject<ForwardingFactory>(
            SecurityApi::makeHeapObject<RdhTestMediaFactory>(RdhKind::Rdh2, path, callbacks));
        return made;
    };
    const Ptr<SoftSecurityBoxHBCI> box = hbciBox(MediumKind::Rdh2, path);
    box->setPin(ByteArray(std::string_view(kPassword)));
    EXPECT_EQ(box->getBankAccounts("280", "12345678", "USER1", "", "").size(), 1u);
    box->selectBankAccount("280", "12345678", "USER1");
    box->selectBankAccountByBankCodePattern("280", "1234*", "");
    // The list covers all ten records, the empty ones included, so it has to ask about records
    // that hold no access.
    EXPECT_EQ(box->getAllBankAccounts().size(), 10u);
    // A write is included because it too may look through the records before it stores anything.
    box->setCommunicationAddress("bank.example");
    // Fails if the box never used the substitute, in which case the counter would say nothing.
    ASSERT_NE(made, nullptr);
    // Zero shows that the calls above never learned of an empty record by catching the exception
    // that readEntry raises.
    EXPECT_EQ(made->banks().raised, 0);
    // Whoever asks for an empty record by reading it still hears of it.
    EXPECT_THROW(made->getBankManager()->getBankingAccount(2), SecurityApi::BankNotFoundException);
}

TEST_F(KeyFileBoxBankAccounts, AnInterruptedActivationHoldsBackNoLaterWrite)
{
    const struct {
        const char* name;
        bool fourStore;
    } cases[] = {{"RDH-2", false}, {"four stores", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ptr<BaseSecurityBox> box;
        std::filesystem::path path;
        if (c.fourStore) {
            KeyFileMediaFactories makers = libraryKeyFileMediaFactories();
            // The original maker is copied into the lambda before the assignment replaces it.
            // Calling makers.pkcs12File2 from inside would lead back to this lambda without end.
            makers.pkcs12File2 =
                [made = makers.pkcs12File2](const SecurityApi::DiskFile& diskFile,
                                            const SecurityApi::CallBackContainer& callbacks,
                                            const Pkcs12MediumSettings& given) -> FactoryPtr {
                return SecurityApi::makeHeapObject<ForwardingFactory>(
                    made(diskFile, callbacks, given));
            };
            box = openFourStore(std::move(makers));
            path = fourStore.path;
        } else {
            path = keyFile(RdhKind::Rdh2);
            // The path is captured by value, so the maker has its own copy whenever the box calls
            // it.
            substitute = [path](const SecurityApi::CallBackContainer& callbacks) -> FactoryPtr {
                return SecurityApi::makeHeapObject<ForwardingFactory>(
                    SecurityApi::makeHeapObject<RdhTestMediaFactory>(RdhKind::Rdh2, path,
                                                                     callbacks));
            };
            Ptr<SoftSecurityBoxHBCI> rdh2 = hbciBox(MediumKind::Rdh2, path);
            rdh2->setPin(ByteArray(std::string_view(kPassword)));
            rdh2->selectBankAccount("280", "12345678", "USER1");
            box = rdh2;
        }
        // The armed wrapper throws a runtime_error, which is no BaseException, so cleanup that
        // catches only the library's own exceptions would be passed by.
        EXPECT_THROW(box->activateNewUserKeys(), std::runtime_error);
        // Read after the failure on purpose: whatever the broken activation wrote is already
        // included, so a difference can come only from the next write.
        const std::string before = readTestFile(path);
        box->setUserId("LATER");
        // If the interrupted activation had left the medium holding back its writes, the new user
        // ID would stay in memory and the file would be unchanged.
        EXPECT_FALSE(readTestFile(path) == before);
    }
}

} // namespace
} // namespace ZsTest
