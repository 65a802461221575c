/*
 * Checks how a bank's public key is turned into an X.509 certificate and back. The country goes
 * into C, the key name into GN, the bank code into CN, the user id into SN, and usage, number and
 * version into L as "usage x number x version". The key keeps its certificate and a modified flag:
 * a change sets the flag, the next request builds a new certificate and clears it, and loading
 * from a certificate takes that one over as it is. Results are read with the openssl tool and with
 * OpenSSL's own functions.
 */
#include "Pkcs12File/Pkcs12FileBankKey.h"

#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Messages/Messages.h"
#include "Pkcs12File/OpensslDigest.h"
#include "Pkcs12File/Pkcs12FileBankKeyContainer.h"
#include "Pkcs12File/X509CertificateFactory.h"
#include "Pkcs12File/X509Name.h"
#include "Pkcs12TestPeer.h"
#include "support/CertificateMaker.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <string>

using namespace SecurityApi;

namespace {

const std::string kIssuerName = "Zantrel Sign CA";
const std::string kIssuerEmail = "ca@example.org";

ByteArray bytes(const std::string& text)
{
    return ByteArray(text);
}

// Returns the ASN.1 string type of the first entry with this id, or -1 if the name has none. The
// search starts at -1 because OpenSSL looks behind the index it is given.
int nameEntryType(const X509_NAME* name, int nid)
{
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    return index < 0 ? -1
                     : ASN1_STRING_type(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
}

class Pkcs12FileBankKeyTest : public ::testing::Test {
protected:
    // After the usage come the version 3 and then the number 1, in that order; with the default
    // usage this gives the locality "2x1x3".
    HeapObjectPtr<Pkcs12FileBankKey> bankKey(int32_t usage = 2) const
    {
        return makeHeapObject<Pkcs12FileBankKey>(
            bytes("DE"), bytes("12030000"), usage, 3, 1, bytes("Bankschluessel"),
            bankRsa.publicKey.getModulus(), bankRsa.publicKey.getExponent(), bytes("USER1"));
    }

    // Makes a bank certificate without the class under test, so that a locality the class would
    // never write can be read too. An empty text leaves the L entry out altogether.
    X509CertificatePtr certificate(const std::string& locality) const
    {
        ZsTest::NameEntries subject = {{NID_countryName, "DE"}, {NID_givenName, "Name"}};
        if (!locality.empty()) {
            subject.push_back({NID_localityName, locality});
        }
        subject.push_back({NID_commonName, "50010517"});
        subject.push_back({NID_surname, "USER9"});
        return X509CertificatePtr::fromDer(
            ZsTest::makeCertificate(bankRsa.openssl.get(), subject, issuerRsa.openssl.get(),
                                    {{NID_commonName, kIssuerName}}));
    }

    // The deployment's root certificate, made with the issuer key.
    X509CertificatePtr issuerCertificate() const
    {
        // One name object serves as subject and issuer, and the issuer's key both signs and is
        // certified, which makes the certificate self-signed.
        auto name = makeHeapObject<X509Name>();
        name->addEntry(NID_commonName, kIssuerName, V_ASN1_PRINTABLESTRING);
        name->addEntry(NID_pkcs9_emailAddress, kIssuerEmail, V_ASN1_IA5STRING);
        auto factory = makeHeapObject<X509CertificateFactory>();
        factory->subjectName = name;
        factory->issuerName = name;
        factory->setBasicConstraints(true, 0);
        // The right to sign certificates, together with the CA flag above, is what lets a verifier
        // accept this certificate as the issuer of others.
        factory->keyUsage = X509CertificateFactory::kKeyCertSign | X509CertificateFactory::kCrlSign;
        factory->setPublicKey(issuerKey);
        factory->signingKey.assign(issuerKey);
        factory->digest = OpensslDigest(OpensslDigest::kSha256);
        factory->hasNotBefore = true;
        factory->notBefore = DateTime::now();
        factory->hasNotAfter = true;
        factory->notAfter = factory->notBefore;
        factory->notAfter.year += 10;
        return factory->build(false);
    }

    const ZsTest::TestRsaKey& issuerRsa = ZsTest::rsaTestKey(1024);
    const ZsTest::TestRsaKey& bankRsa = ZsTest::rsaTestKey(768);
    // Built from issuerRsa, which therefore has to be declared before it.
    const Pkcs12RsaPrivateKey issuerKey{issuerRsa.openssl.get()};
};

TEST_F(Pkcs12FileBankKeyTest, BuildsACertificateIssuedWithTheIssuerKey)
{
    const ZsTest::TempDir folder;
    const auto key = bankKey();
    // A key made from its parts has no certificate yet and counts as modified; getCertificate()
    // builds one and clears the flag.
    EXPECT_TRUE(key->isModified());
    const X509CertificatePtr certificate =
        key->getCertificate(kIssuerName, kIssuerEmail, issuerKey);
    ASSERT_FALSE(certificate.isNull());
    EXPECT_FALSE(key->isModified());

    const std::string text = ZsTest::opensslCertificateText(certificate);
    // In the locality 2x1x3 the usage is 2, the number 1 and the version 3. The openssl tool
    // prints the name entries in stored order, so the order of the subject's parts is checked as
    // well.
    for (const char* line :
         {"Subject: C = DE, GN = Bankschluessel, L = 2x1x3, CN = 12030000, SN = USER1",
          "Issuer: CN = Zantrel Sign CA, emailAddress = ca@example.org",
          "Signature Algorithm: sha1WithRSAEncryption", "CA:FALSE, pathlen:1"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.find("Key Usage"), std::string::npos);
    // Compares positions in the printed text, so the order in which the two extensions are stored
    // matters, not just their presence.
    EXPECT_LT(text.find("X509v3 Subject Key Identifier"),
              text.find("X509v3 Authority Key Identifier"));

    const X509_NAME* subject = X509_get_subject_name(certificate.get());
    for (const int nid :
         {NID_countryName, NID_givenName, NID_localityName, NID_commonName, NID_surname}) {
        // Even the country is an IA5String here, whereas the issuer's common name below is a
        // PrintableString.
        EXPECT_EQ(nameEntryType(subject, nid), V_ASN1_IA5STRING) << nid;
    }
    const X509_NAME* issuer = X509_get_issuer_name(certificate.get());
    EXPECT_EQ(nameEntryType(issuer, NID_commonName), V_ASN1_PRINTABLESTRING);
    EXPECT_EQ(nameEntryType(issuer, NID_pkcs9_emailAddress), V_ASN1_IA5STRING);

    // A hundred years from now, in GeneralizedTime.
    const auto year = [](const ASN1_TIME* time) {
        EXPECT_EQ(ASN1_STRING_type(time), V_ASN1_GENERALIZEDTIME);
        return std::stoi(
            std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)), 4));
    };
    EXPECT_EQ(year(X509_get0_notAfter(certificate.get())) -
                  year(X509_get0_notBefore(certificate.get())),
              100);

    // The issuer certificate is built anew for each call; it verifies all the same, because the
    // name and the key are what link the two.
    EXPECT_TRUE(ZsTest::opensslVerifies(certificate, issuerCertificate(), folder.path()));
    EXPECT_TRUE(ZsTest::opensslVerifies(issuerCertificate(), issuerCertificate(), folder.path()));
}

TEST_F(Pkcs12FileBankKeyTest, BuildsItsCertificateAgainOnlyAfterAChange)
{
    const auto key = bankKey();
    const X509CertificatePtr first = key->getCertificate(kIssuerName, kIssuerEmail, issuerKey);
    // The same address means that the stored certificate was handed out again and nothing was
    // signed a second time.
    EXPECT_EQ(key->getCertificate(kIssuerName, kIssuerEmail, issuerKey).get(), first.get());
    key->setKeyVersion(4);
    EXPECT_TRUE(key->isModified());
    const X509CertificatePtr second = key->getCertificate(kIssuerName, kIssuerEmail, issuerKey);
    // The first handle is still in scope, so a different address shows that a second certificate
    // was built beside it.
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second.getSubjectEntry(NID_localityName), "2x1x4");
}

// Sends a key with usage 1 through its certificate and compares the fields one by one. The
// locality is the sole carrier of usage, number and version, so "1x1x3" has to come back as 1, 1
// and 3.
TEST_F(Pkcs12FileBankKeyTest, KeyRebuiltFromItsCertificateEqualsTheOriginal)
{
    const auto original = bankKey(1);
    const X509CertificatePtr certificate =
        original->getCertificate(kIssuerName, kIssuerEmail, issuerKey);
    const auto rebuilt = makeHeapObject<Pkcs12FileBankKey>();
    rebuilt->setFromCertificate(certificate);
    EXPECT_EQ(rebuilt->getCountryCode(), original->getCountryCode());
    EXPECT_EQ(rebuilt->getBankCode(), original->getBankCode());
    EXPECT_EQ(rebuilt->getUserId(), original->getUserId());
    EXPECT_EQ(rebuilt->getKeyName(), original->getKeyName());
    EXPECT_EQ(rebuilt->getKeyUsage(), 1);
    EXPECT_EQ(rebuilt->getKeyNumber(), 1);
    EXPECT_EQ(rebuilt->getKeyVersion(), 3);
    EXPECT_EQ(rebuilt->getModulus(), original->getModulus());
    EXPECT_EQ(rebuilt->getExponent(), original->getExponent());
    EXPECT_FALSE(rebuilt->isModified());
    // A key loaded from a certificate is unmodified and returns that same certificate; the issuer
    // data passed in are not used to sign a new one.
    EXPECT_EQ(rebuilt->getCertificate(kIssuerName, kIssuerEmail, issuerKey).get(),
              certificate.get());
}

TEST_F(Pkcs12FileBankKeyTest, ReadsUsageNumberAndVersionFromTheLocality)
{
    // Blanks around the "x" are allowed, and a missing version counts as 0. A number keeps its low
    // 16 bits: 70000 - 65536 = 4464. A usage other than 1 or 2, or none at all, refuses the
    // certificate.
    const struct {
        const char* locality;
        int32_t usage; // 0: refused
        uint16_t number;
        uint16_t version;
    } cases[] = {
        {"2x1x3", 2, 1, 3}, {"2 x 1 x 3", 2, 1, 3}, {"1x7", 1, 7, 0},  {"1x70000x2", 1, 4464, 2},
        {"3x1x1", 0, 0, 0}, {"", 0, 0, 0},          {"x1x1", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locality);
        const auto key = makeHeapObject<Pkcs12FileBankKey>();
        // Loads valid values first, so that a refused certificate can be seen to change nothing:
        // usage 2 and number 9 must still be there.
        key->setFromCertificate(certificate("2x9x9"));
        const X509CertificatePtr given = certificate(c.locality);
        if (c.usage == 0) {
            EXPECT_EQ(
                ZsTest::exactMessageOf<ParameterException>([&] { key->setFromCertificate(given); }),
                formatMessage(MessageId::OnlyBankKeysPermitted));
            // The key keeps what it had.
            EXPECT_EQ(key->getKeyUsage(), 2);
            EXPECT_EQ(key->getKeyNumber(), 9);
            continue;
        }
        key->setFromCertificate(given);
        EXPECT_EQ(key->getKeyUsage(), c.usage);
        EXPECT_EQ(key->getKeyNumber(), c.number);
        EXPECT_EQ(key->getKeyVersion(), c.version);
        EXPECT_EQ(key->getBankCode(), bytes("50010517"));
        EXPECT_EQ(key->getUserId(), bytes("USER9"));
    }
}

TEST_F(Pkcs12FileBankKeyTest, RefusesNonBankUsagesAndKeepsSixteenBits)
{
    // Usages just below and just above the permitted 1 and 2, and a negative one; the constructor
    // itself refuses them.
    for (const int32_t usage : {0, 3, -1}) {
        EXPECT_EQ(ZsTest::exactMessageOf<ParameterException>([&] { bankKey(usage); }),
                  formatMessage(MessageId::OnlyBankKeysPermitted))
            << usage;
    }
    const auto empty = makeHeapObject<Pkcs12FileBankKey>();
    // A key made without arguments starts with usage 1 and number 0. It counts as unmodified,
    // although it has no certificate yet.
    EXPECT_EQ(empty->getKeyUsage(), 1);
    EXPECT_EQ(empty->getKeyNumber(), 0);
    EXPECT_FALSE(empty->isModified());

    const auto key = bankKey();
    // The setters cut to 16 bits instead of refusing: 0x12345 becomes 0x2345, and 70000 becomes
    // 4464.
    key->setKeyNumber(0x12345);
    key->setKeyVersion(70000);
    EXPECT_EQ(key->getKeyNumber(), 0x2345);
    EXPECT_EQ(key->getKeyVersion(), 70000 - 65536);
}

// The locality 1x1x1 is valid, so it is the EC key that causes the refusal. The key object must
// stay without a modulus, and OpenSSL's queue must stay empty.
TEST_F(Pkcs12FileBankKeyTest, RefusesACertificateWithoutRsaKey)
{
    const ZsTest::EvpPkeyPtr ecKey = ZsTest::makeEcTestKey();
    const X509CertificatePtr certificate = X509CertificatePtr::fromDer(
        ZsTest::makeCertificate(ecKey.get(), {{NID_localityName, "1x1x1"}}, issuerRsa.openssl.get(),
                                {{NID_commonName, kIssuerName}}));
    const auto key = makeHeapObject<Pkcs12FileBankKey>();
    EXPECT_THROW(key->setFromCertificate(certificate), SecurityFileException);
    EXPECT_TRUE(key->getModulus().empty());
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Pkcs12FileBankKeyContainer, HoldsKeysInOrderAndChecksPositions)
{
    Pkcs12FileBankKeyContainer keys;
    keys.append(makeHeapObject<Pkcs12FileBankKey>());
    keys.append(makeHeapObject<Pkcs12FileBankKey>());
    EXPECT_EQ(keys.count(), 2);
    // Positions count from 0, so with two keys 2 is the first one outside.
    EXPECT_EQ(ZsTest::exactMessageOf<ParameterException>([&] { keys.at(2); }),
              formatMessage(MessageId::ElementOutBounds));
    keys.clear();
    EXPECT_EQ(keys.count(), 0);
}

} // namespace
