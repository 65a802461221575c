#include "Pkcs12File/Pkcs12File.h"

#include "Common/BankNotFoundException.h"
#include "Common/BankingAccount.h"
#include "Common/KeyIdentifier.h"
#include "Common/KeyInfo.h"
#include "Common/KeyInfoManager.h"
#include "Common/ParameterException.h"
#include "Common/PublicKeyRSA.h"
#include "Common/SecurityFileException.h"
#include "Common/VerificationException.h"
#include "Pkcs12File/OpensslPkcs12Ptr.h"
#include "Pkcs12File/Pkcs12FileBankManager.h"
#include "Pkcs12File/Pkcs12FileFactory.h"
#include "Pkcs12File/Pkcs12FilePublicKeyStore.h"
#include "Pkcs12TestPeer.h"
#include "support/CertificateMaker.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

const char kPassword[] = "geheim-12";
const std::string kIssuerName = "Zantrel Sign CA";
const std::string kIssuerEmail = "ca@example.org";

ByteArray readAll(const std::filesystem::path& path)
{
    return DiskFile(path.string()).read();
}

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
    Pkcs12FileTest() { callbacks.alwaysAnswerPin(kPassword); }

    std::unique_ptr<Pkcs12FileFactory> factory(uint16_t signKeyLength = 0,
                                               uint16_t digSignKeyLength = 0,
                                               const std::string& userName = "Anna Muster",
                                               const std::string& userEmail = "anna@example.org")
    {
        return std::make_unique<Pkcs12FileFactory>(
            DiskFile(path.string()), callbacks.container(), kIssuerName, kIssuerEmail, issuerKey,
            signKeyLength, digSignKeyLength, userName, userEmail);
    }

    Pkcs12File& medium(Pkcs12FileFactory& f) { return *static_cast<Pkcs12File*>(f.getMedia()); }

    // A file made by `openssl pkcs12 -export` of the user key, its
    // certificate and the further certificates.
    void writeExported(const std::vector<std::string>& options,
                       const std::vector<X509CertificatePtr>& further = {})
    {
        std::vector<X509CertificatePtr> certificates = {userCertificate()};
        certificates.insert(certificates.end(), further.begin(), further.end());
        DiskFile(path.string())
            .write(ZsTest::opensslExportPkcs12(userRsa.openssl.get(), certificates, kPassword,
                                               options, folder.path()));
    }

    // Made once: two certificates made a second apart differ.
    const X509CertificatePtr& userCertificate() const { return userCertificate_; }

    X509CertificatePtr caCertificate(const std::string& name) const
    {
        return X509CertificatePtr::fromDer(
            ZsTest::makeSelfSignedCertificate(caRsa.openssl.get(), {{NID_commonName, name}}));
    }

    static PublicKeyRSA bankPublicKey(const ZsTest::TestRsaKey& key, uint16_t number,
                                      uint16_t version)
    {
        return PublicKeyRSA(key.publicKey.getModulus(), key.publicKey.getExponent(), number,
                            version, "Bankschluessel");
    }

    // The medium opened from `path`, in a factory of its own.
    std::unique_ptr<Pkcs12FileFactory> reopened()
    {
        auto f = factory();
        f->getMedia()->start();
        return f;
    }

    ZsTest::TempDir folder;
    std::filesystem::path path = folder.path() / "anna.p12";
    ZsTest::ScriptedCallbacks callbacks;
    const ZsTest::TestRsaKey& userRsa = ZsTest::rsaTestKey(2048);
    const ZsTest::TestRsaKey& issuerRsa = ZsTest::rsaTestKey(1024);
    const ZsTest::TestRsaKey& caRsa = ZsTest::rsaTestKey(1536);
    const Pkcs12RsaPrivateKey issuerKey{issuerRsa.openssl.get()};
    const X509CertificatePtr userCertificate_ =
        X509CertificatePtr::fromDer(ZsTest::makeSelfSignedCertificate(
            userRsa.openssl.get(), {{NID_commonName, "Anna Muster"}}));
};

TEST_F(Pkcs12FileTest, NewMediumIsAFileOpensslReadsWithTheDefaultParameters)
{
    auto f = factory();
    f->getMedia()->create();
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

    const Pkcs12File& created = medium(*f);
    auto again = reopened();
    EXPECT_EQ(medium(*again).userKey.getModulus(), created.userKey.getModulus());
    EXPECT_EQ(medium(*again).userCertificateDer, created.userCertificateDer);
    EXPECT_EQ(f->getMedia()->getMediaType(), 16);
    EXPECT_EQ(f->getMedia()->readMediaId(), ByteArray("PKCS12 File::" + path.string()));
}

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
        EXPECT_NE(text.find("Digital Signature, Non Repudiation, Key Encipherment, Data "
                            "Encipherment, Key Agreement, Certificate Sign, CRL Sign"),
                  std::string::npos)
            << text;
    }
}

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
    auto f = factory(0, 0, "", "");
    EXPECT_EQ(ZsTest::messageOf<ParameterException>([&] { f->getMedia()->create(); }),
              formatMessage(MessageId::MissingParametersCertificateGeneration));
    EXPECT_TRUE(callbacks.pinRequests().empty());

    ZsTest::ScriptedCallbacks shortPassword;
    shortPassword.answerPin("12345");
    Pkcs12FileFactory g(DiskFile(path.string()), shortPassword.container(), kIssuerName,
                        kIssuerEmail, issuerKey, 0, 0, "Anna", "");
    EXPECT_ANY_THROW(g.getMedia()->create());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(g.getMedia()->getMinPinLength(), 0);
}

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
    callbacks.answerPin("falsch-99");
    EXPECT_ANY_THROW(opened->getMedia()->verifyMediaPassword(0));
    EXPECT_FALSE(medium(*opened).isOpened());
}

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

TEST_F(Pkcs12FileTest, StartOnAnOpenedMediumAsksNothing)
{
    writeExported({});
    auto f = reopened();
    const size_t asked = callbacks.pinRequests().size();
    f->getMedia()->start();
    EXPECT_EQ(callbacks.pinRequests().size(), asked);
}

TEST_F(Pkcs12FileTest, ForeignCertificatesAreKeptThroughAWrite)
{
    writeExported({}, {caCertificate("Root CA"), caCertificate("Sub CA")});
    {
        auto f = reopened();
        ASSERT_EQ(medium(*f).otherCertificates.size(), 2u);
        f->getPublicKeyStore()->setKey(*KeyIdentifier::create(1, account("10020030", "USER1", 1)),
                                       bankPublicKey(caRsa, 1, 1));
        f->getBankManager()->addBank(account("10020030", "USER1"));
        f->getPublicKeyStore()->setKey(*KeyIdentifier::create(1, account("10020030", "USER1", 1)),
                                       bankPublicKey(caRsa, 1, 1));
    }
    auto again = reopened();
    ASSERT_EQ(medium(*again).otherCertificates.size(), 2u);
    EXPECT_EQ(medium(*again).otherCertificates[0].getSubjectEntry(NID_commonName), "Root CA");
    EXPECT_EQ(medium(*again).otherCertificates[1].getSubjectEntry(NID_commonName), "Sub CA");
    EXPECT_EQ(medium(*again).bankConnections.count(), 1);
}

TEST_F(Pkcs12FileTest, BankConnectionsComeBackInReverseOrderAndUnpairedKeysStayApart)
{
    writeExported({});
    {
        auto f = reopened();
        BankManager& banks = *f->getBankManager();
        PublicKeyStore& store = *f->getPublicKeyStore();
        banks.addBank(account("10020030", "USER1"));
        banks.addBank(account("50010517", "USER2"));
        banks.addBank(account("50010517", "USER3"));
        store.setKey(*KeyIdentifier::create(1, account("10020030", "USER1", 1)),
                     bankPublicKey(caRsa, 5, 2));
        store.setKey(*KeyIdentifier::create(2, account("10020030", "USER1", 1)),
                     bankPublicKey(caRsa, 6, 3));
        // One bank, two users: each connection gets its own signature key.
        store.setKey(*KeyIdentifier::create(1, account("50010517", "USER2", 2)),
                     bankPublicKey(caRsa, 7, 1));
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
    ASSERT_TRUE(first->getBankKey(1) && first->getBankKey(2));
    EXPECT_EQ(first->getBankKey(1)->getKeyNumber(), 5);

    const KeyInfo info =
        again->getKeyInfoManager()->getKeyInfo(*KeyIdentifier::create(1, account("", "", 3)));
    EXPECT_EQ(info.getKeyVersion(), 2);
    EXPECT_EQ(info.getKeyNumber(), 5);
}

TEST_F(Pkcs12FileTest, DeletedEntriesKeepTheirPositionAndKeylessEntriesVanish)
{
    writeExported({});
    {
        auto f = reopened();
        BankManager& banks = *f->getBankManager();
        banks.addBank(account("10020030", "USER1"));
        banks.addBank(account("50010517", "USER2"));
        banks.deleteBank(account("10020030", "USER1", 1));
        const BankingAccount deleted = banks.readEntry(1);
        EXPECT_EQ(deleted.getBankCode(), "");
        EXPECT_EQ(deleted.getBankReference(), 1);
        EXPECT_ANY_THROW(banks.getBankingAccount(1));
        EXPECT_EQ(banks.getBankingAccount(2).getBankReference(), 2);
        EXPECT_EQ(banks.getBankingAccount(2).getUserId(), "USER2");
    }
    EXPECT_EQ(medium(*reopened()).bankConnections.count(), 0);
}

TEST_F(Pkcs12FileTest, UpdatedAccountRewritesItsKeysCertificates)
{
    writeExported({});
    {
        auto f = reopened();
        f->getBankManager()->addBank(account("10020030", "USER1"));
        f->getPublicKeyStore()->setKey(*KeyIdentifier::create(2, account("10020030", "USER1", 1)),
                                       bankPublicKey(caRsa, 1, 1));
        f->getBankManager()->updateBank(account("10020030", "USER1", 1),
                                        account("10020030", "NEUER"));
    }
    auto again = reopened();
    ASSERT_EQ(medium(*again).bankConnections.count(), 1);
    EXPECT_EQ(medium(*again).bankConnections.at(0)->getBankKey(2)->getUserId(),
              ByteArray(std::string("NEUER")));
}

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

} // namespace
