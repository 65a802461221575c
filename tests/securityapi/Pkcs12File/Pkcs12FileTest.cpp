/*
 * Tests the PKCS#12 file medium as a whole, from its factory through create() or start() to the
 * managers, signers and verifiers the factory hands out. Most cases put a file on disk, open it,
 * change it through a manager and open it again with a second factory, so that what was really
 * saved is compared. Passwords come from scripted callbacks that also record the requests. A key
 * identifier names a key type and an account, and the account's bank reference, counted from 1,
 * selects the bank entry.
 */
#include "Pkcs12File/Pkcs12File.h"

#include "Common/Crypto/HashFunctions.h"
#include "Common/Crypto/RsaEncipher.h"
#include "Common/Crypto/SoftVerifier.h"
#include "Common/Exceptions/ActionNotAllowedException.h"
#include "Common/Exceptions/BankNotFoundException.h"
#include "Common/Exceptions/CertificateNotFoundException.h"
#include "Common/Exceptions/KeyNotFoundException.h"
#include "Common/Exceptions/NotSupportedException.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Media/CertificateManager.h"
#include "Common/Media/HybridEncrypter.h"
#include "Common/Media/KeyGenerator.h"
#include "Common/Media/KeyInfoManager.h"
#include "Common/Media/KeyStateManager.h"
#include "Common/Media/SignatureCountManager.h"
#include "Common/Media/SignatureVerifier.h"
#include "Common/Media/Signer.h"
#include "Common/Values/BankingAccount.h"
#include "Common/Values/Certificate.h"
#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyInfo.h"
#include "Common/Values/KeyState.h"
#include "Common/Values/PublicKeyRSA.h"
#include "Pkcs12File/DateTime.h"
#include "Pkcs12File/OpensslPkcs12Ptr.h"
#include "Pkcs12File/Pkcs12FileBankManager.h"
#include "Pkcs12File/Pkcs12FileFactory.h"
#include "Pkcs12File/Pkcs12FilePublicKeyStore.h"
#include "Pkcs12File/Pkcs12RsaSigner.h"
#include "Pkcs12TestPeer.h"
#include "support/CertificateMaker.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

const char kPassword[] = "geheim-12";
const std::string kIssuerName = "Zantrel Sign CA";
const std::string kIssuerEmail = "ca@example.org";

// Reads the raw bytes, for comparing files before and after a change and for handing them to the
// openssl tool.
ByteArray readAll(const std::filesystem::path& path)
{
    return DiskFile(path.string()).read();
}

// A reference of 0 means a bank not stored yet, while keys of a stored bank are addressed by a
// reference from 1 up.
BankingAccount account(const std::string& bankCode, const std::string& userId,
                       int16_t reference = 0)
{
    BankingAccount result;
    result.setCountryCode("280");
    result.setBankCode(bankCode);
    result.setUserId(userId);
    result.setBankReference(reference);
    return result;
}

class Pkcs12FileTest : public ::testing::Test {
protected:
    // Sets the lasting answer. A test that calls answerPin() afterwards replaces it for one
    // request only; the next request gets this password again.
    Pkcs12FileTest() { callbacks.alwaysAnswerPin(kPassword); }

    // Only makes the factory; the file is neither created nor read until create() or start() is
    // called on its medium. The key lengths are in bytes, with 0 for no request.
    std::unique_ptr<Pkcs12FileFactory> factory(uint16_t signKeyLength = 0,
                                               uint16_t digSignKeyLength = 0,
                                               const std::string& userName = "Anna Muster",
                                               const std::string& userEmail = "anna@example.org")
    {
        return std::make_unique<Pkcs12FileFactory>(
            DiskFile(path.string()), callbacks.container(), kIssuerName, kIssuerEmail, issuerKey,
            signKeyLength, digSignKeyLength, userName, userEmail);
    }

    // Gives access to the concrete class behind the media interface. The medium belongs to the
    // factory, so the reference must not outlive it.
    Pkcs12File& medium(Pkcs12FileFactory& f) { return *static_cast<Pkcs12File*>(f.getMedia()); }

    // A file made by `openssl pkcs12 -export` of the user key, its
    // certificate and the further certificates.
    void writeExported(const std::vector<std::string>& options,
                       const std::vector<X509CertificatePtr>& further = {})
    {
        // The user's certificate comes first and the further ones follow in the given order, which
        // the order checks rely on.
        std::vector<X509CertificatePtr> certificates = {userCertificate()};
        certificates.insert(certificates.end(), further.begin(), further.end());
        DiskFile(path.string())
            .write(ZsTest::opensslExportPkcs12(userRsa.openssl.get(), certificates, kPassword,
                                               options, folder.path()));
    }

    // Made once: two certificates made a second apart differ.
    const X509CertificatePtr& userCertificate() const { return userCertificate_; }

    // Signed with a key of its own, so it matches neither the user's key nor a bank entry and has
    // to be treated as foreign.
    X509CertificatePtr caCertificate(const std::string& name) const
    {
        return X509CertificatePtr::fromDer(
            ZsTest::makeSelfSignedCertificate(caRsa.openssl.get(), {{NID_commonName, name}}));
    }

    // The number comes before the version, the reverse of the order in which the constructor of
    // the bank key class takes them.
    static PublicKeyRSA bankPublicKey(const ZsTest::TestRsaKey& key, uint16_t number,
                                      uint16_t version)
    {
        return PublicKeyRSA(key.publicKey.getModulus(), key.publicKey.getExponent(), number,
                            version, "Bankschluessel");
    }

    // The medium opened from `path`, in a factory of its own.
    std::unique_ptr<Pkcs12FileFactory> reopened()
    {
        // start() asks for the password and reads the file. If it throws, the caller gets no
        // factory, and the half-opened one is destroyed here.
        auto f = factory();
        f->getMedia()->start();
        return f;
    }

    ZsTest::TempDir folder;
    // Built from folder, which must be declared before it. Only the name is fixed here; no file
    // exists until a test writes one.
    std::filesystem::path path = folder.path() / "anna.p12";
    ZsTest::ScriptedCallbacks callbacks;
    const ZsTest::TestRsaKey& userRsa = ZsTest::rsaTestKey(2048);
    const ZsTest::TestRsaKey& issuerRsa = ZsTest::rsaTestKey(1024);
    const ZsTest::TestRsaKey& caRsa = ZsTest::rsaTestKey(1536);
    const Pkcs12RsaPrivateKey issuerKey{issuerRsa.openssl.get()};
    // Needs userRsa, so it has to stay behind it in the declaration order.
    const X509CertificatePtr userCertificate_ =
        X509CertificatePtr::fromDer(ZsTest::makeSelfSignedCertificate(
            userRsa.openssl.get(), {{NID_commonName, "Anna Muster"}}));
};

TEST_F(Pkcs12FileTest, NewMediumIsAFileOpensslReadsWithTheDefaultParameters)
{
    auto f = factory();
    f->getMedia()->create();
    // Creating asks for a password once, with request kind 3; opening an existing file uses kind
    // 0.
    EXPECT_EQ(callbacks.pinRequests(), std::vector<int32_t>{3});

    const std::string info = ZsTest::opensslPkcs12Info(readAll(path), kPassword, folder.path());
    ASSERT_FALSE(info.empty());
    for (const char* line :
         {"MAC: sha256, Iteration 2048",
          "PKCS7 Encrypted data: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256",
          "Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256",
          "friendlyName: Zantrel Sign CA KeyStore"}) {
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    }

    // Refers into the first factory, which stays alive to the end, so the stored values can be
    // compared with those still in memory.
    const Pkcs12File& created = medium(*f);
    auto again = reopened();
    EXPECT_EQ(medium(*again).userKey.getModulus(), created.userKey.getModulus());
    EXPECT_EQ(medium(*again).userCertificateDer, created.userCertificateDer);
    EXPECT_EQ(f->getMedia()->getMediaType(), 16);
    // The media id consists of a fixed prefix and the path, so it changes when the file is moved.
    EXPECT_EQ(f->getMedia()->readMediaId(), ByteArray("PKCS12 File::" + path.string()));
}

// Either the name or the address may be left out, and then its entries must be missing altogether,
// not be present and empty. The unwanted texts are looked for in the whole printout, so the issuer
// line counts too.
TEST_F(Pkcs12FileTest, NewMediumCertificateCarriesTheUserNameAndAddress)
{
    struct Case {
        std::string name, email;
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        {"",
         "anna@example.org",
         {"emailAddress = anna@example.org", "email:anna@example.org"},
         {"CN = "}},
        {"Anna Muster", "", {"CN = Anna Muster"}, {"emailAddress", "Subject Alternative Name"}},
    };
    for (const Case& c : cases) {
        // Each round starts without a file, so create() does not meet the one from the round
        // before.
        std::filesystem::remove(path);
        auto f = factory(0, 0, c.name, c.email);
        f->getMedia()->create();
        const std::string text = ZsTest::opensslCertificateText(medium(*f).userCertificate);
        for (const std::string& wanted : c.present) {
            EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
        }
        for (const std::string& unwanted : c.absent) {
            EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted << "\n" << text;
        }
        // The two literals join into one line of the printout, so these usages have to be listed
        // in exactly this order.
        EXPECT_NE(text.find("Digital Signature, Non Repudiation, Key Encipherment, Data "
                            "Encipherment, Key Agreement, Certificate Sign, CRL Sign"),
                  std::string::npos)
            << text;
    }
}

// The larger of the two lengths counts, in bytes, but never less than 2048 bits. 255 bytes would
// be 2040 bits and are raised to 2048; 384 bytes give 384 * 8 = 3072.
TEST_F(Pkcs12FileTest, NewMediumKeyLengthFollowsTheLargerRequest)
{
    struct Case {
        uint16_t sign, digSign;
        uint32_t bits;
    };
    for (const Case& c : {Case{0, 0, 2048}, Case{200, 255, 2048}, Case{0, 384, 3072}}) {
        std::filesystem::remove(path);
        auto f = factory(c.sign, c.digSign);
        f->getMedia()->create();
        EXPECT_EQ(medium(*f).userKey.modulusBits(), c.bits) << c.sign << " " << c.digSign;
    }
}

TEST_F(Pkcs12FileTest, NewMediumRefusesMissingNamesAndShortPasswords)
{
    // With neither a name nor an address there is nothing to put into the certificate; this is
    // noticed before the user is asked for a password.
    auto f = factory(0, 0, "", "");
    EXPECT_EQ(ZsTest::messageOf<ParameterException>([&] { f->getMedia()->create(); }),
              formatMessage(MessageId::MissingParametersCertificateGeneration));
    EXPECT_TRUE(callbacks.pinRequests().empty());

    ZsTest::ScriptedCallbacks shortPassword;
    // Five characters, one below the shortest password accepted for a new file.
    shortPassword.answerPin("12345");
    Pkcs12FileFactory g(DiskFile(path.string()), shortPassword.container(), kIssuerName,
                        kIssuerEmail, issuerKey, 0, 0, "Anna", "");
    EXPECT_ANY_THROW(g.getMedia()->create());
    // The refusal comes before anything is written, so no file may be left at the path.
    EXPECT_FALSE(std::filesystem::exists(path));
    // The medium reports a minimum of 0 even though create() has just refused a short password, so
    // the limit cannot be learned from this method.
    EXPECT_EQ(g.getMedia()->getMinPinLength(), 0);
}

// The key and certificate must come out the same from both encryptions of the openssl tool. An
// exported file holds no bank certificates, so the list of connections is empty.
TEST_F(Pkcs12FileTest, OpensFilesOfOpensslExportAndExportLegacy)
{
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"-legacy"}}) {
        writeExported(options);
        auto f = reopened();
        EXPECT_EQ(medium(*f).userKey.getModulus(), userRsa.publicKey.getModulus());
        EXPECT_EQ(medium(*f).userCertificateDer, userCertificate().toDer());
        EXPECT_EQ(medium(*f).bankConnections.count(), 0);
    }
}

TEST_F(Pkcs12FileTest, WrongPasswordGivesMacInvalidAndLeavesTheMediumUnopened)
{
    writeExported({});
    ZsTest::ScriptedCallbacks wrong;
    // A separate callback object answers wrongly each time, while the fixture's own keeps the
    // right password.
    wrong.alwaysAnswerPin("falsch-99");
    Pkcs12FileFactory f(DiskFile(path.string()), wrong.container(), kIssuerName, kIssuerEmail,
                        issuerKey, 0, 0, "", "");
    int32_t tries = 0;
    EXPECT_EQ(ZsTest::messageOf<VerificationException>(
                  [&] { f.getMedia()->start(); },
                  [&](const VerificationException& e) { tries = e.getRemainingTries(); }),
              formatMessage(MessageId::DiskMacInvalid));
    EXPECT_EQ(tries, 255);
    EXPECT_FALSE(medium(f).isOpened());

    // Opened, a wrong password still reads the file again and fails.
    auto opened = reopened();
    // Reopening has already used the right password; this one answer is for the check that
    // follows, which must also close the medium when it fails.
    callbacks.answerPin("falsch-99");
    EXPECT_ANY_THROW(opened->getMedia()->verifyMediaPassword(0));
    EXPECT_FALSE(medium(*opened).isOpened());
}

// Bytes that are not PKCS#12 and a file without a MAC both give a SecurityFileException, so the
// wording has to tell them apart. Only a typical word of each message is looked for, as the rest
// may vary.
TEST_F(Pkcs12FileTest, UnreadableFilesGiveTheirMessages)
{
    DiskFile(path.string()).write(ByteArray(std::string("kein PKCS#12")));
    auto f = factory();
    const std::string notPkcs12 =
        ZsTest::messageOf<SecurityFileException>([&] { f->getMedia()->start(); });
    EXPECT_NE(notPkcs12.find("PKCS12"), std::string::npos) << notPkcs12;

    writeExported({"-nomac"});
    auto g = factory();
    const std::string noMac =
        ZsTest::messageOf<SecurityFileException>([&] { g->getMedia()->start(); });
    EXPECT_NE(noMac.find("mac"), std::string::npos) << noMac;
}

// The file is valid and the password is right, but it holds only a certificate. The medium has to
// refuse it, because it cannot work without the user's key.
TEST_F(Pkcs12FileTest, FileWithoutAKeyGivesNumberOfKeyEntriesInvalid)
{
    X509CertificatePtr certificate = userCertificate();
    // The null in the place of the key makes PKCS12_create store the certificate alone, though
    // still with a MAC, so the check of the password succeeds.
    PKCS12* p12 = PKCS12_create(kPassword, "nur Zertifikate", nullptr, certificate.get(), nullptr,
                                0, 0, 0, 0, 0);
    ASSERT_NE(p12, nullptr);
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12(p12, &der);
    DiskFile(path.string()).write(ByteArray(der, static_cast<uint32_t>(length)));
    OPENSSL_free(der);
    PKCS12_free(p12);
    auto f = factory();
    EXPECT_EQ(ZsTest::messageOf<SecurityFileException>([&] { f->getMedia()->start(); }),
              formatMessage(MessageId::ErrorReadingSecurityFileNumberKeyEntries));
    EXPECT_FALSE(medium(*f).isOpened());
}

TEST_F(Pkcs12FileTest, StartReportsTheVerificationAndAsksNothingWhenOpened)
{
    writeExported({});
    auto f = reopened();
    // One start reports two statuses in this order and asks for one password; a second start finds
    // the medium open and asks for nothing.
    EXPECT_EQ(callbacks.statuses(), (std::vector<int32_t>{3800004, 3800005}));
    EXPECT_EQ(callbacks.pinRequests(), std::vector<int32_t>{0});
    const size_t asked = callbacks.pinRequests().size();
    f->getMedia()->start();
    EXPECT_EQ(callbacks.pinRequests().size(), asked);
}

// Certificates that belong neither to the user nor to a bank are not the medium's own, but they
// must survive when the file is written again, or the user would lose them by adding a bank.
TEST_F(Pkcs12FileTest, ForeignCertificatesAreKeptThroughAWrite)
{
    writeExported({}, {caCertificate("Root CA"), caCertificate("Sub CA")});
    {
        auto f = reopened();
        ASSERT_EQ(medium(*f).otherCertificates.size(), 2u);
        // The same key is set once before the bank has been added and once after. The saved file
        // must still contain a single connection.
        f->getPublicKeyStore()->setKey(*KeyIdentifier::create(1, account("10020030", "USER1", 1)),
                                       bankPublicKey(caRsa, 1, 1));
        BankingAccount added = account("10020030", "USER1");
        f->getBankManager()->addBank(added);
        f->getPublicKeyStore()->setKey(*KeyIdentifier::create(1, account("10020030", "USER1", 1)),
                                       bankPublicKey(caRsa, 1, 1));
    }
    auto again = reopened();
    ASSERT_EQ(medium(*again).otherCertificates.size(), 2u);
    // After writing and reading again, the foreign certificates are in the order in which they
    // were exported.
    EXPECT_EQ(medium(*again).otherCertificates[0].getSubjectEntry(NID_commonName), "Root CA");
    EXPECT_EQ(medium(*again).otherCertificates[1].getSubjectEntry(NID_commonName), "Sub CA");
    EXPECT_EQ(medium(*again).bankConnections.count(), 1);
}

// Keys are stored as certificates and read back last one first. USER1, USER2 and USER3 are added,
// so at(0) is USER3 and at(2) is USER1. The signature and encryption keys of USER1 come together
// in one connection, while those of the two users at 50010517 must not be merged.
TEST_F(Pkcs12FileTest, BankConnectionsComeBackInReverseOrderAndUnpairedKeysStayApart)
{
    writeExported({});
    {
        auto f = reopened();
        BankManager& banks = *f->getBankManager();
        PublicKeyStore& store = *f->getPublicKeyStore();
        // The loop variable is a copy because addBank() writes the new bank reference into the
        // account it is given.
        for (BankingAccount added : {account("10020030", "USER1"), account("50010517", "USER2"),
                                     account("50010517", "USER3")}) {
            banks.addBank(added);
        }
        store.setKey(*KeyIdentifier::create(1, account("10020030", "USER1", 1)),
                     bankPublicKey(caRsa, 5, 2));
        store.setKey(*KeyIdentifier::create(2, account("10020030", "USER1", 1)),
                     bankPublicKey(caRsa, 6, 3));
        // One bank, two users: each connection gets its own signature key.
        store.setKey(*KeyIdentifier::create(1, account("50010517", "USER2", 2)),
                     bankPublicKey(caRsa, 7, 1));
        // Three banks were added, and the count returned is 4; position 4 itself holds no entry,
        // as the next check shows.
        EXPECT_EQ(banks.getBankCount(), 4);
        EXPECT_EQ(ZsTest::messageOf<BankNotFoundException>([&] { banks.readEntry(4); }),
                  formatMessage(MessageId::BankNotFoundMedium));
    }
    auto again = reopened();
    const Pkcs12File& opened = medium(*again);
    ASSERT_EQ(opened.bankConnections.count(), 3);
    // The file holds 10020030 (usage 1, 2), 50010517/USER2 (1), /USER3 (1).
    EXPECT_EQ(opened.bankConnections.at(0)->getUserId(), ByteArray(std::string("USER3")));
    EXPECT_EQ(opened.bankConnections.at(1)->getUserId(), ByteArray(std::string("USER2")));
    const auto first = opened.bankConnections.at(2);
    EXPECT_EQ(first->getBankCode(), ByteArray(std::string("10020030")));
    // Both usages have to exist before the keys are used below, hence the ASSERT.
    ASSERT_TRUE(first->getBankKey(1) && first->getBankKey(2));
    EXPECT_EQ(first->getBankKey(1)->getKeyNumber(), 5);

    // The account has neither a bank code nor a user, only reference 3, so the entry is found by
    // position alone. References count from 1, which makes 3 the same entry as at(2) above.
    const KeyInfo info =
        again->getKeyInfoManager()->getKeyInfo(*KeyIdentifier::create(1, account("", "", 3)));
    EXPECT_EQ(info.getKeyVersion(), 2);
    EXPECT_EQ(info.getKeyNumber(), 5);
}

// Deleting clears an entry but does not move the ones behind it, so references held by callers
// stay right. On disk a bank exists only through the certificates of its keys, so entries without
// a key are gone once the file is opened again.
TEST_F(Pkcs12FileTest, DeletedEntriesKeepTheirPositionAndKeylessEntriesVanish)
{
    writeExported({});
    {
        auto f = reopened();
        BankManager& banks = *f->getBankManager();
        for (BankingAccount added : {account("10020030", "USER1"), account("50010517", "USER2")}) {
            banks.addBank(added);
        }
        banks.deleteBank(account("10020030", "USER1", 1));
        // readEntry() still returns the cleared position, with an empty bank code and its
        // reference, whereas getBankingAccount() throws for it.
        const BankingAccount deleted = banks.readEntry(1);
        EXPECT_EQ(deleted.getBankCode(), "");
        EXPECT_EQ(deleted.getBankReference(), 1);
        EXPECT_ANY_THROW(banks.getBankingAccount(1));
        EXPECT_EQ(banks.getBankingAccount(2).getBankReference(), 2);
        EXPECT_EQ(banks.getBankingAccount(2).getUserId(), "USER2");
    }
    // The temporary factory lives to the end of the full expression, long enough for the count to
    // be read.
    EXPECT_EQ(medium(*reopened()).bankConnections.count(), 0);
}

// Follows the references through a delete and an update: the banks get 1 and 2, then 1 is deleted,
// and the next bank gets 3 instead of filling the gap.
TEST_F(Pkcs12FileTest, StoredEntriesTakeTheirPositionAsBankReference)
{
    writeExported({});
    auto f = reopened();
    BankManager& banks = *f->getBankManager();
    BankingAccount first = account("10020030", "USER1");
    banks.addBank(first);
    EXPECT_EQ(first.getBankReference(), 1);
    BankingAccount second = account("50010517", "USER2");
    banks.addBank(second);
    EXPECT_EQ(second.getBankReference(), 2);
    // A deleted entry keeps its position: the next one comes behind it.
    banks.deleteBank(first);
    BankingAccount third = account("10020030", "USER3");
    banks.addBank(third);
    EXPECT_EQ(third.getBankReference(), 3);

    BankingAccount renamed = account("50010517", "NEUER");
    // The second argument carries the new data in and the reference out: renamed started with 0
    // and holds 2 afterwards, the position of the entry it replaced.
    banks.updateBank(second, renamed);
    EXPECT_EQ(renamed.getBankReference(), 2);
    EXPECT_EQ(banks.getBankingAccount(2).getUserId(), "NEUER");
    EXPECT_EQ(banks.getBankingAccount(3).getUserId(), "USER3");
}

// The user id is stored only inside the certificates of the bank's keys. Renaming the account
// therefore has to build those certificates again, or the old id would return when the file is
// next opened.
TEST_F(Pkcs12FileTest, UpdatedAccountRewritesItsKeysCertificates)
{
    writeExported({});
    {
        auto f = reopened();
        BankingAccount added = account("10020030", "USER1");
        f->getBankManager()->addBank(added);
        f->getPublicKeyStore()->setKey(*KeyIdentifier::create(2, account("10020030", "USER1", 1)),
                                       bankPublicKey(caRsa, 1, 1));
        // Holds no reference yet; the entry to change is named by the first argument of
        // updateBank(), which carries reference 1.
        BankingAccount renamed = account("10020030", "NEUER");
        f->getBankManager()->updateBank(account("10020030", "USER1", 1), renamed);
    }
    auto again = reopened();
    ASSERT_EQ(medium(*again).bankConnections.count(), 1);
    EXPECT_EQ(medium(*again).bankConnections.at(0)->getBankKey(2)->getUserId(),
              ByteArray(std::string("NEUER")));
}

// Works without a file, as the companions can be had before the medium is opened. Decryption is
// the exception: asking for its companion throws.
TEST_F(Pkcs12FileTest, FactoryHandsOutItsCompanions)
{
    auto f = factory();
    EXPECT_ANY_THROW(f->getHybridDecrypter());
    EXPECT_NE(f->getSignatureCountManager(), nullptr);
    EXPECT_NE(f->getCertificateManager(), nullptr);
    EXPECT_EQ(f->getMedia()->getMaxPinLength(), 255);
    EXPECT_TRUE(f->getMedia()->isPinChangeSupported());
}

TEST_F(Pkcs12FileTest, ChangedPasswordOpensTheFileAndTheOldOneNoLonger)
{
    writeExported({});
    {
        auto f = reopened();
        // Answers the one request for the new password. Afterwards the lasting answer applies
        // again, so the next opening tries the old password and has to fail.
        callbacks.answerPin("neues-geheim");
        f->getMedia()->changePin();
    }
    EXPECT_ANY_THROW(reopened());
    ZsTest::ScriptedCallbacks fresh;
    fresh.alwaysAnswerPin("neues-geheim");
    Pkcs12FileFactory g(DiskFile(path.string()), fresh.container(), kIssuerName, kIssuerEmail,
                        issuerKey, 0, 0, "", "");
    g.getMedia()->start();
    EXPECT_TRUE(medium(g).isOpened());
}

// Tries lengths 0, 1 and 5, which are refused, and then 6, which is accepted. After each refusal
// the file must be the same byte for byte, which is also why the next round can open it with the
// old password.
TEST_F(Pkcs12FileTest, ANewPasswordShorterThanSixBytesIsRefusedAndTheFileKept)
{
    writeExported({});
    const ByteArray before = readAll(path);
    for (const char* tooShort : {"", "x", "abcde"}) {
        auto f = reopened();
        callbacks.answerPin(tooShort);
        const std::string message =
            ZsTest::messageOf<PasswordLengthException>([&] { f->getMedia()->changePin(); });
        EXPECT_NE(message.find(formatMessage(MessageId::InvalidPinLength)), std::string::npos)
            << tooShort;
        EXPECT_EQ(readAll(path), before) << tooShort;
    }
    auto f = reopened();
    callbacks.answerPin("abcdef");
    f->getMedia()->changePin();
    EXPECT_NE(readAll(path), before);
}

// A medium whose clock reads 29 February 2024, 12:00 local time.
class LeapDayPkcs12File : public Pkcs12File {
public:
    using Pkcs12File::Pkcs12File;

protected:
    // Replaces the clock from which create() takes the dates of the new certificate, so the result
    // does not depend on the day the test runs.
    DateTime currentTime() const override { return DateTime(2024, 2, 29, 12, 0, 0); }
};

// Adding years to 29 February can lead to a day that does not exist: 2029 has no such date, and
// the end has to move on to 1 March.
TEST_F(Pkcs12FileTest, ACertificateMadeOn29FebruaryIsValidUntil1MarchFiveYearsLater)
{
    // Built directly with the arguments a factory would pass on, because a factory makes the
    // ordinary medium with the real clock.
    LeapDayPkcs12File made(DiskFile(path.string()), callbacks.container(), kIssuerName,
                           kIssuerEmail, issuerKey, 0, 0, "Anna Muster", "");
    made.create();
    int days = 0;
    int seconds = 0;
    // ASN1_TIME_diff returns 1 on success and splits the distance into whole days and remaining
    // seconds.
    ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(made.userCertificate.get()),
                             X509_get0_notAfter(made.userCertificate.get())),
              1);
    // 29 February 2024 to 1 March 2029: 366 days to 1 March 2025, then four
    // years with one leap day.
    EXPECT_EQ(days, 366 + 4 * 365 + 1);
    EXPECT_EQ(seconds, 0);
}

// A medium opened from an exported file with one bank: signature key and
// encryption key of bank 10020030 (entry 1).
class Pkcs12FileCompanionsTest : public Pkcs12FileTest {
protected:
    // The order matters: the file must exist before it can be opened, and the bank must be stored
    // as entry 1 before keys can be set under that reference. The two keys differ in modulus,
    // number and version, so a mix-up of key types shows.
    void SetUp() override
    {
        writeExported({});
        f = reopened();
        BankingAccount added = account("10020030", "USER1");
        f->getBankManager()->addBank(added);
        f->getPublicKeyStore()->setKey(*KeyIdentifier::create(1, bank()),
                                       bankPublicKey(caRsa, 4, 2));
        f->getPublicKeyStore()->setKey(*KeyIdentifier::create(2, bank()),
                                       bankPublicKey(bankEncryptionRsa, 5, 3));
    }

    static BankingAccount bank() { return account("10020030", "USER1", 1); }
    // Makes the identifier for a key type, by default at the stored bank. In these tests 0 and 6
    // stand for the user's key, 1 for the bank's signature key and 2 for its encryption key.
    static HeapObjectPtr<KeyIdentifier> key(int32_t type, const BankingAccount& a = bank())
    {
        return KeyIdentifier::create(type, a);
    }

    // The user's public key as OpenSSL reads it from the certificate.
    EVP_PKEY* certificateKey() const { return X509_get0_pubkey(medium(*f).userCertificate.get()); }

    // Checks a signature over a finished hash with OpenSSL and the user's certificate. Each step
    // runs only if those before it succeeded, and the context is freed on either path, as freeing
    // null is allowed. Without pss the default PKCS#1 v1.5 padding applies; with it, a salt of
    // exactly 32 bytes is required.
    bool opensslVerifies(const ByteArray& hash, const ByteArray& signature, bool pss) const
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(certificateKey(), nullptr);
        bool ok = context != nullptr && EVP_PKEY_verify_init(context) == 1 &&
                  EVP_PKEY_CTX_set_signature_md(context, EVP_sha256()) == 1;
        if (ok && pss) {
            ok = EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PSS_PADDING) == 1 &&
                 EVP_PKEY_CTX_set_rsa_pss_saltlen(context, 32) == 1;
        }
        ok = ok && EVP_PKEY_verify(context, signature.get(), signature.size(), hash.get(),
                                   hash.size()) == 1;
        EVP_PKEY_CTX_free(context);
        return ok;
    }

    // Hides the fixture's method of the same name with a const one, because certificateKey() is
    // const and has to call it.
    Pkcs12File& medium(Pkcs12FileFactory& factory) const
    {
        return *static_cast<Pkcs12File*>(factory.getMedia());
    }

    const ZsTest::TestRsaKey& bankEncryptionRsa = ZsTest::rsaTestKey(2048);
    std::unique_ptr<Pkcs12FileFactory> f;
};

TEST_F(Pkcs12FileCompanionsTest, Pkcs1SignatureShowsTheBlockAndVerifiesWithOpenssl)
{
    const ByteArray hash = sha256(ByteArray(std::string("Auftrag")));
    // The last two arguments are the signature kind and the hash kind; here kind 1 is the PKCS#1
    // form and hash 1 is SHA-256.
    const ByteArray signature = f->getSigner()->signHashValue(*key(0), hash, 1, 1);
    ASSERT_EQ(signature.size(), 256u);
    // Applying the public key undoes the signature and shows the padded block that was signed.
    const ByteArray block =
        rsaEncipher(RsaPublicKey(medium(*f).userKey.getModulus(), medium(*f).userKey.getExponent()),
                    signature, 3);
    // The parts add up to the 2048-bit modulus: 2 bytes 0001, 202 bytes FF, 20 bytes of separator
    // and SHA-256 header, and the 32-byte hash make 256.
    ByteArray expected = ByteArray::fromHex("0001");
    expected.append(ByteArray(202, 0xFF));
    expected.append(ByteArray::fromHex("003031300d060960864801650304020105000420"));
    expected.append(hash);
    EXPECT_EQ(block, expected);
    EXPECT_TRUE(opensslVerifies(hash, signature, false));
    // Key type 6 is the same key.
    EXPECT_TRUE(opensslVerifies(hash, f->getSigner()->signHashValue(*key(6), hash, 1, 1), false));
}

TEST_F(Pkcs12FileCompanionsTest, PssEncodesWithSha256WhateverTheHashKind)
{
    const ByteArray hash = sha256(ByteArray(std::string("Auftrag")));
    // With signature kind 0 the hash kind has no influence; each of the three values must give a
    // signature that OpenSSL accepts with SHA-256.
    for (int32_t hashKind : {0, 1, 2}) {
        const ByteArray signature = f->getSigner()->signHashValue(*key(0), hash, 0, hashKind);
        EXPECT_EQ(signature.size(), 256u);
        EXPECT_TRUE(opensslVerifies(hash, signature, true)) << hashKind;
    }
}

// The default methods take no kinds, so the format is pinned down by verifying with signature kind
// 3 and hash kind 2. Asking for kind 2 explicitly gives another format, which must verify under
// its own number.
TEST_F(Pkcs12FileCompanionsTest, DefaultSignatureIsIso9796Part1OverRipemd160)
{
    const ByteArray data(std::string("Auftragsdaten"));
    const RsaPublicKey user(medium(*f).userKey.getModulus(), medium(*f).userKey.getExponent());
    const ByteArray signature = f->getSigner()->signDataDefault(*key(0), data);
    EXPECT_EQ(signature.size(), 256u);
    EXPECT_TRUE(SoftVerifier::verify(user, data, signature, 3, 2, false));
    // The hash is made by the caller here, so only the full modulus length of the result is
    // checked.
    EXPECT_EQ(f->getSigner()->signHashValueDefault(*key(0), ripemd160(data)).size(), 256u);
    const ByteArray iso2 = f->getSigner()->signData(*key(0), data, 2, 2);
    EXPECT_TRUE(SoftVerifier::verify(user, data, iso2, 2, 2, false));
}

TEST_F(Pkcs12FileCompanionsTest, SigningRefusesOtherKeysHashesAndFormats)
{
    struct Case {
        int32_t keyType, signatureKind, hashKind;
        MessageId message;
    };
    const ByteArray data(std::string("x"));
    // The second row has both a wrong key type and a wrong hash kind and expects the message about
    // the key, so the key type is checked first. Hash kind 2 is valid in itself, as the test
    // before shows, but not together with signature kind 1.
    for (const Case& c : {Case{3, 1, 1, MessageId::InvalidKeyTypePassed},
                          Case{2, 1, 5, MessageId::InvalidKeyTypePassed},
                          Case{0, 1, 5, MessageId::InvalidParameterSignature},
                          Case{0, 1, 2, MessageId::InvalidParameterSignature},
                          Case{0, 9, 1, MessageId::FunctionNotSupportedMedium}}) {
        // The rows lead to different exception classes, so the common base is caught and the
        // message decides.
        EXPECT_EQ(ZsTest::messageOf<BaseException>([&] {
                      f->getSigner()->signData(*key(c.keyType), data, c.signatureKind, c.hashKind);
                  }),
                  formatMessage(c.message))
            << c.keyType << " " << c.signatureKind << " " << c.hashKind;
    }
    EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                  [&] { f->getSigner()->signHashValueDefault(*key(3), sha1(data)); }),
              formatMessage(MessageId::InvalidKeyTypePassed));
}

TEST_F(Pkcs12FileCompanionsTest, VerifierUsesTheBankKeys)
{
    const ByteArray data(std::string("Bankdaten"));
    // The private half of the key that SetUp() stored as the bank's signature key, so the test can
    // sign in the bank's place.
    const Pkcs12RsaPrivateKey bankSigner(caRsa.openssl.get());
    const ByteArray signature = Pkcs12RsaSigner::signData(bankSigner, data, 2, 2);
    SignatureVerifier& verifier = *f->getSignatureVerifier();
    EXPECT_TRUE(verifier.verifyDataDefault(*key(1), data, signature));
    // A signature that does not fit the data gives false, whereas a missing key or bank throws.
    EXPECT_FALSE(verifier.verifyDataDefault(*key(1), ByteArray(std::string("anders")), signature));
    EXPECT_EQ(ZsTest::messageOf<KeyNotFoundException>(
                  [&] { verifier.verifyDataDefault(*key(0), data, signature); }),
              formatMessage(MessageId::BankKeysMissingBankCodeCountryCode, "10020030", "280"));
    EXPECT_EQ(ZsTest::messageOf<BankNotFoundException>([&] {
                  // The bank code and the user are right, but reference 0 names no entry; the
                  // lookup goes by the reference and does not fall back on the names.
                  verifier.verifyDataDefault(*key(1, account("10020030", "USER1", 0)), data,
                                             signature);
              }),
              formatMessage(MessageId::BankNotFoundMedium));
}

TEST_F(Pkcs12FileCompanionsTest, MessageKeysAreEncryptedForTheBankEncryptionKey)
{
    HybridEncrypter& encrypter = *f->getHybridEncrypter();
    const ByteArray messageKey = encrypter.generateMessageKey(1);
    ASSERT_EQ(messageKey.size(), 16u);
    // Two calls must give different keys; a fixed or repeated one would be noticed here.
    EXPECT_NE(encrypter.generateMessageKey(1), messageKey);
    EXPECT_EQ(ZsTest::messageOf<ParameterException>([&] { encrypter.generateMessageKey(0); }),
              formatMessage(MessageId::FunctionNotSupportedMedium));

    const ByteArray encrypted = encrypter.encryptMessageKey(*key(2), messageKey);
    ASSERT_EQ(encrypted.size(), 256u);
    ByteArray padded = messageKey;
    // The message key is put at the low end of a block as long as the modulus: 240 zero bytes and
    // then the 16 key bytes. Raw decryption with the bank's private key has to show exactly this
    // block.
    padded.padLeft(256, 0);
    EXPECT_EQ(ZsTest::opensslPrivateRaw(bankEncryptionRsa, encrypted), padded);
    // Type 1 is the bank's signature key, which exists but must not be used to encrypt.
    EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                  [&] { encrypter.encryptMessageKey(*key(1), messageKey); }),
              formatMessage(MessageId::InvalidEncryptionKey));
}

TEST_F(Pkcs12FileCompanionsTest, FixedAnswersOfKeyStatesInfoCountersAndGenerator)
{
    // No such bank is stored. The state is the same fixed answer for whatever account is asked
    // about, so no lookup may fail here.
    const KeyState state = f->getKeyStateManager()->getKeyState(account("99999999", "X", 9));
    EXPECT_TRUE(state.isUserCipherKeyActive() && state.isUserSigningKeyActive() &&
                state.isBankCipherKeyValidated() && state.isBankSigningKeyValidated());
    EXPECT_FALSE(state.isDecryptionKeyBuffered() || state.isSignatureKeyBuffered() ||
                 state.isLocked() || state.isRah());
    EXPECT_EQ(ZsTest::messageOf<NotSupportedException>(
                  [&] { f->getKeyStateManager()->lockKeys(bank()); }),
              formatMessage(MessageId::KeyUnlockNotSupportedDisk, "PKCS12"));

    KeyInfoManager& info = *f->getKeyInfoManager();
    // The user's key has number 1 and version 1, whereas the bank's encryption key below returns
    // the 5 and 3 given in SetUp().
    EXPECT_EQ(info.getKeyInfo(*key(6)).getKeyNumber(), 1);
    EXPECT_EQ(info.getKeyInfo(*key(6)).getKeyVersion(), 1);
    EXPECT_EQ(info.getKeyInfo(*key(2)).getKeyNumber(), 5);
    EXPECT_EQ(info.getKeyInfo(*key(2)).getKeyVersion(), 3);
    for (int32_t type : {4, 5, 7, 8}) {
        EXPECT_EQ(ZsTest::messageOf<ParameterException>([&] { info.getKeyInfo(*key(type)); }),
                  formatMessage(MessageId::KeyTypeUnknown))
            << type;
    }

    // The medium keeps no counter: setting 17 is accepted without an error, and reading still
    // gives 1.
    f->getSignatureCountManager()->setSignatureCounter(*key(0), 17);
    EXPECT_EQ(f->getSignatureCountManager()->getSignatureCounter(*key(0)), 1);
    EXPECT_EQ(ZsTest::messageOf<ActionNotAllowedException>(
                  [&] { f->getKeyGenerator()->generateKeys(*key(0)); }),
              "PKCS12File does not support KeyGenerator.");
}

TEST_F(Pkcs12FileCompanionsTest, PublicKeysAndCertificatesOfTheMedium)
{
    PublicKeyStore& store = *f->getPublicKeyStore();
    const PublicKeyRSA user = store.getKey(*key(6));
    EXPECT_EQ(user.getModulus(), userRsa.publicKey.getModulus());
    EXPECT_EQ(user.getKeyNumber(), 1);
    EXPECT_EQ(user.getKeyVersion(), 1);
    // The name is a constant that the store returns for the user's and the bank's key alike. The
    // name given to setKey() in SetUp(), "Bankschluessel", does not come back.
    EXPECT_EQ(user.getName(), "blafasel");
    const PublicKeyRSA bankKey = store.getKey(*key(1));
    EXPECT_EQ(bankKey.getModulus(), caRsa.publicKey.getModulus());
    EXPECT_EQ(bankKey.getName(), "blafasel");
    // Only bank keys can be set from outside; type 0 is the user's own key, which belongs to the
    // file.
    EXPECT_EQ(ZsTest::messageOf<ParameterException>(
                  [&] { store.setKey(*key(0), bankPublicKey(caRsa, 1, 1)); }),
              formatMessage(MessageId::OnlyPublicBankKeysCanAdded));

    CertificateManager& certificates = *f->getCertificateManager();
    // Type 3 leads to the user's certificate, byte for byte the exported one. The bank's signature
    // key of type 1 is stored on the medium too, yet asking for its certificate counts as not
    // found.
    EXPECT_EQ(certificates.readCertificate(*key(3)).getData(), userCertificate().toDer());
    EXPECT_EQ(certificates.readCertificate(*key(3)).getType(), "X.509-Zertifikat");
    EXPECT_EQ(ZsTest::messageOf<CertificateNotFoundException>(
                  [&] { certificates.readCertificate(*key(1)); }),
              formatMessage(MessageId::LengthCertificate0));
}

} // namespace
