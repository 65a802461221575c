/*
 * Checks how the parser turns a PKCS#12 file and a password into key and certificate pairs plus a
 * list of leftover certificates. Most tests build a file with buildStoresFile, parse it and look
 * pairs up by their cleaned name; two use files exported by OpenSSL itself. The order of the
 * leftovers and the state of OpenSSL's error queue are checked as well, because both are visible
 * to the code that calls the parser.
 */
#include "Pkcs12File2/Pkcs12File2Parser.h"

#include "../Pkcs12File/Pkcs12TestPeer.h"
#include "Common/Exceptions/VerificationException.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File2Fixtures.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"
#include "support/TestPaths.h"

#include "Common/Messages/Messages.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;
using ZsTest::Pkcs12TestStore;

namespace {

const std::string kPassword = "geheim-12";

ByteArray password()
{
    return ByteArray(kPassword);
}

using Results = HeapObjectPtr<Pkcs12File2Parser::ParseResults>;

// Lists the leftovers by common name in the order the parser left them, so a test can compare that
// order directly.
std::vector<std::string> otherNames(const Results& results)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < results->otherCertificates.getCount(); ++i) {
        names.push_back(results->otherCertificates[i].getSubjectEntry(NID_commonName));
    }
    return names;
}

// Provides four user keys and three bank certificates for each test. The common names bank0 to
// bank2 record the order in which the certificates go into a file, which makes a reversal visible.
class Pkcs12File2ParserTest : public ::testing::Test {
protected:
    Pkcs12File2ParserTest()
    {
        OpensslCrypto::init();
        for (int i = 0; i < 4; ++i) {
            keys.push_back(ZsTest::makeRsaTestKey(1024));
        }
        for (int i = 0; i < 3; ++i) {
            bankKeys.push_back(ZsTest::makeRsaTestKey(1024));
            bankCertificates.push_back(
                ZsTest::selfSigned(bankKeys.back()->openssl.get(), "bank" + std::to_string(i)));
        }
    }

    // The index must be 0 to 3, as there are four keys. Each call signs a new certificate, but the
    // key is the fixture's own, so tests can compare parsed keys with keys[index].
    Pkcs12TestStore store(int index, const std::string& name) const
    {
        EVP_PKEY* key = keys[static_cast<size_t>(index)]->openssl.get();
        return Pkcs12TestStore{name, key, ZsTest::selfSigned(key, "user" + std::to_string(index))};
    }

    // The stores carry raw EVP_PKEY pointers into these objects, so the keys have to outlive every
    // store built from them.
    std::vector<std::unique_ptr<ZsTest::TestRsaKey>> keys;
    std::vector<std::unique_ptr<ZsTest::TestRsaKey>> bankKeys;
    std::vector<X509CertificatePtr> bankCertificates;
};

// Words such as n5, v-3 and s1 fill the number fields and are dropped from the name; the remaining
// words are joined by single spaces. A field without a word is -1.
TEST(Pkcs12File2ParserName, ReadsNumberWordsAndKeepsTheRestAsName)
{
    struct Case {
        std::string alias;
        std::string name;
        int32_t number;
        int32_t version;
        int32_t state;
    };
    // In the fifth case the bare letters n, s and v stay in the name, n7x does not, v+4 reads as 4
    // and the last word n9 decides the number. "nine" is an ordinary word. 99999999999 does not
    // fit into 32 bits, so that word stays in the name and the number remains -1.
    const std::vector<Case> cases = {
        {"X AuthKeyStore n5 v-3 s1", "X AuthKeyStore", 5, -3, 1},
        {"X  AuthKeyStore  n2 v1 s0 ", "X AuthKeyStore", 2, 1, 0},
        {" Bank CA DigKeyStore", "Bank CA DigKeyStore", -1, -1, -1},
        {"", "", -1, -1, -1},
        {"A n s v n7x v+4 s2 n9", "A n s v", 9, 4, 2},
        {"A nine v2", "A nine", -1, 2, -1},
        {"A n99999999999 v1", "A n99999999999", -1, 1, -1},
    };
    for (const Case& c : cases) {
        Pkcs12File2Parser::ParseResults::KeyCertPair pair;
        Pkcs12File2Parser::readName(c.alias, pair);
        EXPECT_EQ(c.name, pair.name) << c.alias;
        EXPECT_EQ(c.number, pair.keyNumber) << c.alias;
        EXPECT_EQ(c.version, pair.keyVersion) << c.alias;
        EXPECT_EQ(c.state, pair.keyState) << c.alias;
    }
}

TEST_F(Pkcs12File2ParserTest, PairsEveryKeyWithItsNamedCertificate)
{
    const ByteArray file = ZsTest::buildStoresFile(
        {store(0, "X AuthKeyStore n5 v-3 s1"), store(1, "X  DigKeyStore n2  v1 s0")},
        bankCertificates, kPassword);

    const Results results = Pkcs12File2Parser::parse(file, password());
    // A successful parse must leave the error queue empty, since callers take a queued error as a
    // sign that reading failed.
    EXPECT_EQ(0u, ERR_peek_error());
    ASSERT_EQ(2u, results->pairs.getCount());
    const auto auth = results->findPair("X AuthKeyStore");
    ASSERT_TRUE(auth);
    EXPECT_EQ(5, auth->keyNumber);
    EXPECT_EQ(-3, auth->keyVersion);
    EXPECT_EQ(1, auth->keyState);
    EXPECT_TRUE(auth->certificate.matchesPublicKey(keys[0]->openssl.get()));
    EXPECT_EQ(1, EVP_PKEY_eq(auth->key.get(), keys[0]->openssl.get()));
    // The file has two spaces after the X, yet the lookup uses one: names are matched in their
    // cleaned form.
    const auto dig = results->findPair("X DigKeyStore");
    ASSERT_TRUE(dig);
    EXPECT_EQ(2, dig->keyNumber);
    EXPECT_TRUE(dig->certificate.matchesPublicKey(keys[1]->openssl.get()));
    EXPECT_FALSE(results->findPair("X NewAuthKeyStore"));
    // Two keys reverse the leftovers twice: file order.
    EXPECT_EQ((std::vector<std::string>{"bank0", "bank1", "bank2"}), otherNames(results));
}

// With one or three keys the leftovers come back as bank2, bank1, bank0; with two or four the
// reversals cancel out and file order returns. Code that relies on the order of bank certificates
// depends on this parity.
TEST_F(Pkcs12File2ParserTest, LeftoverCertificatesAreReversedOncePerKey)
{
    const std::vector<std::string> fileOrder = {"bank0", "bank1", "bank2"};
    const std::vector<std::string> reversed = {"bank2", "bank1", "bank0"};
    for (int storeCount = 1; storeCount <= 4; ++storeCount) {
        std::vector<Pkcs12TestStore> stores;
        for (int i = 0; i < storeCount; ++i) {
            stores.push_back(store(i, "X Store" + std::to_string(i) + " n2 v1 s0"));
        }
        const Results results = Pkcs12File2Parser::parse(
            ZsTest::buildStoresFile(stores, bankCertificates, kPassword), password());
        EXPECT_EQ(static_cast<uint32_t>(storeCount), results->pairs.getCount());
        EXPECT_EQ(storeCount % 2 == 0 ? fileOrder : reversed, otherNames(results)) << storeCount;
    }
}

// An empty friendlyName is passed on as null when the file is built, so the bag has no name
// attribute at all. The pair is still made and can be found under the empty name.
TEST_F(Pkcs12File2ParserTest, CertificateWithoutFriendlyNameGivesAnEmptyName)
{
    const Results results = Pkcs12File2Parser::parse(
        ZsTest::buildStoresFile({store(0, "")}, {}, kPassword), password());
    ASSERT_EQ(1u, results->pairs.getCount());
    EXPECT_EQ("", results->pairs[0]->name);
    EXPECT_EQ(-1, results->pairs[0]->keyNumber);
    EXPECT_EQ(-1, results->pairs[0]->keyVersion);
    EXPECT_EQ(-1, results->pairs[0]->keyState);
    EXPECT_TRUE(results->findPair(""));
}

// The second store has no key bag, only another certificate of the first store's key. Both
// certificates match that key, so each forms a pair with its own name and numbers, both pairs
// share one EVP_PKEY, and nothing is left over.
TEST_F(Pkcs12File2ParserTest, TwoCertificatesOfOneKeyGiveTwoPairs)
{
    EVP_PKEY* key = keys[0]->openssl.get();
    const Pkcs12TestStore first{"X AuthKeyStore n2 v1 s0", key, ZsTest::selfSigned(key, "one")};
    const Pkcs12TestStore second{"X DigKeyStore n3 v1 s0", nullptr, ZsTest::selfSigned(key, "two")};
    const Results results = Pkcs12File2Parser::parse(
        ZsTest::buildStoresFile({first, second}, {}, kPassword), password());
    ASSERT_EQ(2u, results->pairs.getCount());
    const auto auth = results->findPair("X AuthKeyStore");
    const auto dig = results->findPair("X DigKeyStore");
    ASSERT_TRUE(auth && dig);
    EXPECT_EQ(auth->key.get(), dig->key.get());
    EXPECT_EQ(3, dig->keyNumber);
    EXPECT_EQ(0u, results->otherCertificates.getCount());
}

TEST_F(Pkcs12File2ParserTest, ContentUnderAnotherPasswordYieldsNoBagsAndLeavesAnError)
{
    const ByteArray file = ZsTest::buildStoresFile({store(0, "X AuthKeyStore n2 v1 s0")},
                                                   bankCertificates, kPassword, "other-password");
    // Cleared first so that an error found afterwards must come from this parse.
    OpensslCrypto::clearErrors();
    // The MAC is made with the right password, so parse passes that check and returns empty
    // results instead of throwing. The queued error is the only thing that tells this file from
    // one that really holds nothing.
    const Results results = Pkcs12File2Parser::parse(file, password());
    EXPECT_EQ(0u, results->pairs.getCount());
    EXPECT_EQ(0u, results->otherCertificates.getCount());
    // The medium's check after parsing turns this into message 380.
    EXPECT_NE(0u, ERR_peek_error());
    // The queue belongs to the thread and would otherwise carry the error into later tests.
    OpensslCrypto::clearErrors();
}

// An empty password takes the same path as a wrong one. `tries` starts at 0, so the expected 255
// can only have come from the exception.
TEST_F(Pkcs12File2ParserTest, WrongPasswordFailsTheMacOnceWith296)
{
    const ByteArray file =
        ZsTest::buildStoresFile({store(0, "X AuthKeyStore n2 v1 s0")}, {}, kPassword);
    for (const std::string& wrong : {std::string("wrong"), std::string()}) {
        int32_t tries = 0;
        const std::string message = ZsTest::messageOf<VerificationException>(
            [&] { Pkcs12File2Parser::parse(file, ByteArray(wrong)); },
            [&](const VerificationException& e) { tries = e.getRemainingTries(); });
        EXPECT_NE(std::string::npos, message.find(formatMessage(MessageId::DiskMacInvalid)))
            << message;
        EXPECT_EQ(255, tries);
    }
}

// The password is right here; the missing MAC alone leads to the same exception type as a wrong
// password.
TEST_F(Pkcs12File2ParserTest, FileWithoutMacIsRefusedAsMacInvalid)
{
    const X509CertificatePtr certificate = ZsTest::selfSigned(keys[0]->openssl.get(), "user");
    const ByteArray file = ZsTest::opensslExportPkcs12(
        keys[0]->openssl.get(), {certificate}, kPassword,
        {"-nomac", "-name", "X AuthKeyStore n2 v1 s0"}, ZsTest::TempDir().path());
    EXPECT_THROW(Pkcs12File2Parser::parse(file, password()), VerificationException);
}

// The parser accepts a single store under a foreign name and without numbers. Whether the expected
// stores are present is for the caller to decide, by way of findPair.
TEST_F(Pkcs12File2ParserTest, OpensslExportWithStoreNamesIsRead)
{
    const X509CertificatePtr certificate = ZsTest::selfSigned(keys[0]->openssl.get(), "user");
    const ByteArray file =
        ZsTest::opensslExportPkcs12(keys[0]->openssl.get(), {certificate}, kPassword,
                                    {"-name", "X KeyStore"}, ZsTest::TempDir().path());
    const Results results = Pkcs12File2Parser::parse(file, password());
    ASSERT_EQ(1u, results->pairs.getCount());
    EXPECT_EQ("X KeyStore", results->pairs[0]->name);
    EXPECT_FALSE(results->findPair("X AuthKeyStore"));
}

} // namespace
