/*
 * Exercises the managers that a PKCS#12 medium with four key stores hands out, from key
 * generation, activation and signing to bank entries and certificates. Each test starts with a
 * medium newly created in its own temporary folder, with a callback that answers every PIN
 * request. Changes go through the managers and are then looked up in three places: the medium in
 * memory, the file on disk, and a second factory that opens the same file. The number of PIN
 * requests tells whether a write took place. The later tests make writes fail and require memory
 * and file to stay in agreement.
 */
#include "Pkcs12File2/Pkcs12File2Factory.h"

#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/FileIoException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Files/DiskFile.h"
#include "Common/Media/BankManager.h"
#include "Common/Media/CertificateManager.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/KeyManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/Media.h"
#include "Common/Media/PublicKeyStore.h"
#include "Common/Media/Signer.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/Certificate.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/KeyTypes.h"
#include "Common/Values/MediaCodes.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Pkcs12File2/Pkcs12File2.h"
#include "support/ExceptionMessage.h"
#include "support/FileSizeLimit.h"
#include "support/RsaKeyMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include "Common/Messages/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

const char kPassword[] = "geheim-12";
const std::string kIssuer = "Zantrel Sign CA";

// Key with an empty account, for the user keys and bank key types that the tests address by type
// alone.
KeyIdentifier keyOf(int32_t type)
{
    return KeyIdentifier(type, BankingAccount());
}

class Pkcs12File2CompanionsTest : public ::testing::Test {
protected:
    Pkcs12File2CompanionsTest()
    {
        // The answer must be in place before create, which needs a password for the new file.
        callbacks.alwaysAnswerPin(kPassword);
        factory = make(kIssuer);
        factory->getMedia()->create();
    }

    // Builds a factory for the same path each time but opens nothing. The caller then chooses
    // create for a new file or start for the existing one, which is how the tests read back what
    // was written.
    std::unique_ptr<Pkcs12File2Factory> make(const std::string& issuer)
    {
        return std::make_unique<Pkcs12File2Factory>(
            DiskFile((folder.path() / "user.p12").string()), callbacks.container(), issuer,
            "ca@example.org", Pkcs12RsaPrivateKey(ZsTest::rsaTestKey(2048).openssl.get()), 128, 128,
            "Anna Muster", "anna@example.org");
    }
    Pkcs12File2& medium() { return *factory->medium(); }

    ZsTest::TempDir folder;
    ZsTest::ScriptedCallbacks callbacks;
    // Declared last and so destroyed first, while the callbacks and the folder still exist.
    std::unique_ptr<Pkcs12File2Factory> factory;
};

TEST_F(Pkcs12File2CompanionsTest, FactoryRefusesIssuerNamesThatDoNotReadBack)
{
    // Refused are blanks at either end, two blanks in a row, and words that start with n, v or s
    // followed by a digit. The good names below use the same letters without a digit, as in "n
    // CA", and pass.
    for (const std::string& bad :
         {std::string("CA "), std::string(" CA"), std::string("A  CA"), std::string("CA n1"),
          std::string("v2 CA"), std::string("Bank s3x")}) {
        EXPECT_THROW(make(bad), ParameterException) << bad;
    }
    for (const std::string& good :
         {std::string("CA"), std::string("n CA"), std::string("nord vest sued")}) {
        EXPECT_TRUE(Pkcs12File2Factory::isReadableIssuerName(good)) << good;
    }
    // The exception type alone would not tell which feature was refused, so the message is
    // searched for its name.
    EXPECT_NE(std::string::npos, ZsTest::messageOf<NotSupportedException>([&] {
                                     factory->getSignatureCountManager();
                                 }).find("SignatureCount not supported"));
    EXPECT_NE(std::string::npos, ZsTest::messageOf<NotSupportedException>([&] {
                                     factory->getHybridDecrypter();
                                 }).find("HybridDecrypter not supported"));
    EXPECT_NE(std::string::npos, ZsTest::messageOf<NotSupportedException>([&] {
                                     factory->getKeyManager()->getDecryptionKey(BankingAccount());
                                 }).find("DecryptionKey not supported"));
}

TEST_F(Pkcs12File2CompanionsTest, BankKeyActivationNeitherChangesNorWrites)
{
    // Counted from here, so requests made while the fixture created the medium do not matter.
    const size_t asked = callbacks.pinRequests().size();
    const auto modified = std::filesystem::last_write_time(folder.path() / "user.p12");
    for (int32_t type : {KeyType::BankSignature, KeyType::BankEncryption}) {
        factory->getKeyStateManager()->activateKey(keyOf(type));
    }
    EXPECT_EQ(asked, callbacks.pinRequests().size());
    EXPECT_EQ(modified, std::filesystem::last_write_time(folder.path() / "user.p12"));
    EXPECT_EQ(0, medium().authKeyState);
    EXPECT_EQ(0, medium().digKeyState);
    // A key type that cannot be activated is refused before a PIN is asked for, as the unchanged
    // count below shows.
    EXPECT_THROW(factory->getKeyStateManager()->activateKey(keyOf(KeyType::UserDecryption)),
                 ParameterException);
    EXPECT_EQ(asked, callbacks.pinRequests().size());
}

TEST_F(Pkcs12File2CompanionsTest, CertificatesByKeyType)
{
    CertificateManager* certificates = factory->getCertificateManager();
    EXPECT_EQ(medium().userCertificateDer,
              certificates->readCertificate(keyOf(KeyType::UserSigning)).getData());
    EXPECT_EQ(medium().digCertificateDer,
              certificates->readCertificate(keyOf(KeyType::UserDigitalSigning)).getData());
    // A waiting store without a key yields an empty certificate, while a key type that the medium
    // has no store for raises an exception.
    EXPECT_TRUE(
        certificates->readCertificate(keyOf(KeyType::UserDigitalSigningBuffer)).getData().empty());
    EXPECT_THROW(certificates->readCertificate(keyOf(KeyType::UserDecryption)),
                 CertificateNotFoundException);
}

TEST_F(Pkcs12File2CompanionsTest, SignsWithTheStoreOfTheKeyTypeOnly)
{
    Signer* signer = factory->getSigner();
    const ByteArray hash(32, 0x5A);
    const ByteArray auth = signer->signHashValue(keyOf(KeyType::UserSigning), hash, 3, 2);
    const ByteArray dig = signer->signHashValue(keyOf(KeyType::UserDigitalSigning), hash, 3, 2);
    EXPECT_EQ(128u, auth.size());
    // Same hash and same parameters, so different signatures mean different keys.
    EXPECT_NE(auth, dig);
    // Puts an empty key in the waiting store. Signing with a waiting key type must then fail and
    // not fall back to the current key of the same kind.
    medium().setUserKey(Pkcs12File2::kNewDigStore, Pkcs12RsaPrivateKey(), -1, -1);
    for (int32_t type : {KeyType::UserSigningBuffer, KeyType::UserDigitalSigningBuffer}) {
        const std::string message = ZsTest::messageOf<ParameterException>(
            [&] { signer->signHashValue(keyOf(type), hash, 3, 2); });
        EXPECT_NE(std::string::npos, message.find(formatMessage(MessageId::InvalidKeyTypePassed)))
            << type;
    }
}

TEST_F(Pkcs12File2CompanionsTest, GenerationActivationKeyStateAndOneWrite)
{
    KeyInfoManager* infos = factory->getKeyInfoManager();
    // Before any generation the waiting key already reports version 1, and generating raises it to
    // 2.
    const KeyInfo fresh = infos->getKeyInfo(keyOf(KeyType::UserSigningBuffer));
    EXPECT_EQ(1, fresh.getKeyVersion());
    EXPECT_EQ(2, fresh.getKeyNumber());
    EXPECT_FALSE(
        factory->getKeyStateManager()->getKeyState(BankingAccount()).isUserSigningKeyActive());

    factory->getKeyGenerator()->generateKeys(keyOf(KeyType::UserSigningBuffer));
    EXPECT_EQ(2, infos->getKeyInfo(keyOf(KeyType::UserSigningBuffer)).getKeyVersion());
    const PublicKeyRSA waiting =
        factory->getPublicKeyStore()->getKey(keyOf(KeyType::UserSigningBuffer));
    EXPECT_EQ(2, waiting.getKeyVersion());
    EXPECT_EQ(kIssuer + " NewAuthKeyStore", waiting.getName());

    // Taken after the generation, so that only requests caused by the two activations and the end
    // of the update count.
    const size_t asked = callbacks.pinRequests().size();
    Media* media = factory->getMedia();
    // Holds writes back until endUpdate. Both activations then lead to a single write and a single
    // PIN request, where each change would otherwise be written on its own.
    media->beginUpdate();
    factory->getKeyStateManager()->activateKey(keyOf(KeyType::UserSigningBuffer));
    factory->getKeyStateManager()->activateKey(keyOf(KeyType::BankSignature));
    EXPECT_EQ(asked, callbacks.pinRequests().size());
    media->endUpdate();
    ASSERT_EQ(asked + 1, callbacks.pinRequests().size());
    EXPECT_EQ(PinRequest::CurrentPin, callbacks.pinRequests().back());

    EXPECT_TRUE(
        factory->getKeyStateManager()->getKeyState(BankingAccount()).isUserSigningKeyActive());
    // The waiting key has moved to the current store with its version 2, and the modulus
    // comparison below proves that it is the same key and not a new one.
    const KeyInfo active = infos->getKeyInfo(keyOf(KeyType::UserSigning));
    EXPECT_EQ(2, active.getKeyVersion());
    EXPECT_EQ(2, active.getKeyNumber());
    EXPECT_EQ(waiting.getModulus(),
              factory->getPublicKeyStore()->getKey(keyOf(KeyType::UserSigning)).getModulus());
    EXPECT_THROW(factory->getKeyGenerator()->generateKeys(keyOf(KeyType::UserDecryption)),
                 ParameterException);
    EXPECT_THROW(infos->getKeyInfo(keyOf(KeyType::UserDecryption)), ParameterException);

    // The written file holds the activated key.
    const auto reopened = make(kIssuer);
    reopened->getMedia()->start();
    EXPECT_EQ(1, reopened->medium()->authKeyState);
    EXPECT_EQ(2, reopened->medium()->authKeyVersion);
}

} // namespace

namespace {

// A write that cannot reach the disk: files cannot grow beyond a few bytes.
template <typename Body> void withFullDisk(Body&& body)
{
    // The limit lasts until this function returns, so writes after it succeed again. The exception
    // has to come from within the body.
    const ZsTest::FileSizeLimit full(16);
    EXPECT_THROW(body(), FileIoException);
}

BankingAccount bankAccess()
{
    BankingAccount account;
    account.setCountryCode("280");
    account.setBankCode("12345678");
    account.setUserId("USER1");
    return account;
}

TEST_F(Pkcs12File2CompanionsTest, StoredEntriesTakeTheirPositionAsBankReference)
{
    BankManager& banks = *factory->getBankManager();
    BankingAccount first = bankAccess();
    banks.addBank(first);
    // addBank writes the position into the account passed to it, so the argument must be a
    // variable that the caller can read afterwards.
    EXPECT_EQ(first.getBankReference(), 1);
    // A deleted entry keeps its position: the next one comes behind it.
    banks.deleteBank(first);
    BankingAccount second = bankAccess();
    banks.addBank(second);
    EXPECT_EQ(second.getBankReference(), 2);

    BankingAccount renamed = bankAccess();
    renamed.setUserId("NEUER");
    // The entry is found through the old account, and the new one takes over its reference: 2
    // stays 2 although the user differs.
    banks.updateBank(second, renamed);
    EXPECT_EQ(renamed.getBankReference(), 2);
    EXPECT_EQ(banks.getBankingAccount(2).getUserId(), "NEUER");
}

TEST_F(Pkcs12File2CompanionsTest, ARefusedWriteLeavesTheStoresAsTheFileHoldsThem)
{
    // Each change gets the factory as an argument because the loop makes a new one for every case.
    // waitingKeyFirst marks the cases that activate a waiting signing key, which has to be
    // generated while writes still work.
    const struct {
        const char* name;
        bool waitingKeyFirst;
        std::function<void(Pkcs12File2Factory&)> change;
    } cases[] = {
        {"new key generated", false,
         [](Pkcs12File2Factory& f) {
             f.getKeyGenerator()->generateKeys(keyOf(KeyType::UserSigningBuffer));
         }},
        {"current key replaced", false,
         [](Pkcs12File2Factory& f) {
             f.getKeyGenerator()->generateKeys(keyOf(KeyType::UserDigitalSigning));
         }},
        {"new key activated", true,
         [](Pkcs12File2Factory& f) {
             f.getKeyStateManager()->activateKey(keyOf(KeyType::UserSigningBuffer));
         }},
        {"current key activated", false,
         [](Pkcs12File2Factory& f) {
             f.getKeyStateManager()->activateKey(keyOf(KeyType::UserSigning));
         }},
        {"held back until the update ends", true,
         [](Pkcs12File2Factory& f) {
             Media& media = *f.getMedia();
             media.beginUpdate();
             f.getKeyGenerator()->generateKeys(keyOf(KeyType::UserDigitalSigningBuffer));
             f.getKeyStateManager()->activateKey(keyOf(KeyType::UserSigningBuffer));
             f.getKeyStateManager()->activateKey(keyOf(KeyType::UserDigitalSigningBuffer));
             // The changes since beginUpdate are written here, so a failure must undo all three of
             // them together and not just the last.
             media.endUpdate();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new medium is never written over another file.
        std::filesystem::remove(folder.path() / "user.p12");
        factory = make(kIssuer);
        factory->getMedia()->create();
        // Done before the snapshots below, so the waiting key belongs to the state that must
        // survive.
        if (c.waitingKeyFirst) {
            factory->getKeyGenerator()->generateKeys(keyOf(KeyType::UserSigningBuffer));
        }
        const ByteArray file = DiskFile((folder.path() / "user.p12").string()).read();
        // Each store as its numbers and the signature end of its certificate.
        const auto storesOf = [](Pkcs12File2& m) {
            std::vector<std::string> values;
            for (int32_t index = 0; index < 4; ++index) {
                const auto store = m.store(index);
                const ByteArray& der = store.certificateDer;
                // The signature depends on the whole certificate, so its last 16 bytes are enough
                // to tell two apart. A store without a certificate has size 0, which gives a tail
                // of 0 and an empty text instead of an offset below zero.
                const uint32_t tail = std::min<uint32_t>(der.size(), 16);
                values.push_back(std::to_string(store.number) + " " +
                                 std::to_string(store.version) + " " + std::to_string(store.state) +
                                 " " + der.subArray(der.size() - tail, tail).toHexString());
            }
            return values;
        };
        const std::vector<std::string> before = storesOf(medium());

        withFullDisk([&] { c.change(*factory); });
        // The failed write must leave the old file complete, neither cut short nor partly
        // replaced.
        EXPECT_EQ(file, DiskFile((folder.path() / "user.p12").string()).read());
        EXPECT_EQ(before, storesOf(medium()));
        // If the flag stayed set after a failed endUpdate, the next change would be held back and
        // never reach the file.
        EXPECT_FALSE(medium().deferWrite);

        // A later write of something else saves nothing of the refused change.
        BankingAccount added = bankAccess();
        // This write saves the stores along with the new bank entry, so a refused key still
        // lingering in memory would reach the file here.
        factory->getBankManager()->addBank(added);
        const auto reopened = make(kIssuer);
        reopened->getMedia()->start();
        EXPECT_EQ(before, storesOf(*reopened->medium()));
    }
}

TEST_F(Pkcs12File2CompanionsTest, NewKeysWhoseFileIsRefusedLeaveTheMediumUnopened)
{
    // A new medium is never written over another file.
    std::filesystem::remove(folder.path() / "user.p12");
    factory = make(kIssuer);
    withFullDisk([&] { factory->getMedia()->create(); });
    // The keys made for the new medium must not stay in memory, as no file holds them: the medium
    // counts as unopened, and its key and certificate are empty again.
    EXPECT_FALSE(medium().isFourStoreOpened());
    EXPECT_TRUE(medium().userKey.isNull());
    EXPECT_TRUE(medium().digCertificateDer.empty());
}

} // namespace
