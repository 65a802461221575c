/*
 * Tests the personal certificate store, a folder of certificate files under XDG_DATA_HOME, and the
 * texts of system error numbers. The fixture points XDG_DATA_HOME at a temporary folder before a
 * test body runs, so the user's own store stays out of it. Tests that list certificates open the
 * store first, then write files into its folder and ask for the list, so the results show what the
 * store reads from disk at that moment. Private keys are matched to certificates by file name, and
 * the last fixture test walks through the ways acquiring one can fail.
 */
#include "platform/CertificateStore.h"

#include "platform/SystemMessages.h"
#include "support/OpensslKeyMaker.h"
#include "support/ScopedEnvironment.h"
#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <cctype>

using namespace Platform;
using ZsTest::ScopedEnvironment;
using ZsTest::writeTestFile;
namespace fs = std::filesystem;

namespace {

// Two upper-case digits a byte, the form in which the certificate maker gives sha1Hex: the byte
// 0xA7 becomes "A7".
std::string hexOf(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    // The bytes must be read as unsigned: where char is signed, 0xA7 is -89, and shifting it would
    // index in front of the digits.
    for (const unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

// The key as PKCS#8 PEM encrypted under a password, for the case where a key file is well formed
// but cannot be read without asking.
std::string encryptedKeyPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    char password[] = "secret";
    PEM_write_bio_PKCS8PrivateKey(bio, key, EVP_aes_128_cbc(), password, 6, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // BIO_get_mem_data only points into the BIO's own buffer, so the bytes are copied before
    // BIO_free releases it.
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

// The members depend on their order: dataHome reads the path of data, and the two raw key pointers
// borrow from the key pairs declared above them.
class CertificateStoreTest : public ::testing::Test {
protected:
    ZsTest::TempDir data;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", data.path().string()};
    const ZsTest::EvpPkeyPtr annaKeyPair = ZsTest::makeOpensslRsaKey(1024);
    const ZsTest::EvpPkeyPtr otherKeyPair = ZsTest::makeOpensslRsaKey(1536);
    EVP_PKEY* annaKey = annaKeyPair.get();
    EVP_PKEY* otherKey = otherKeyPair.get();

    fs::path storeFolder() const { return data.path() / "zantrel-sign/certstore/MY"; }

    std::unique_ptr<CertificateStore> openMy()
    {
        // Starts at 99 so that the check below passes only if openSystemStore also writes the
        // error on success.
        uint32_t error = 99;
        auto store = CertificateStore::openSystemStore("MY", error);
        EXPECT_EQ(error, ErrorSuccess);
        return store;
    }
};

TEST_F(CertificateStoreTest, ThePersonalStoreIsAPrivateFolderOfTheUsersData)
{
    EXPECT_EQ(CertificateStore::storesFolder(), (data.path() / "zantrel-sign/certstore").string());
    const auto store = openMy();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->folder(), storeFolder().string());
    // The mask keeps the set-id and sticky bits as well, so the mode must be exactly 0700.
    EXPECT_EQ(fs::status(storeFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(store->certificates().empty());
}

TEST_F(CertificateStoreTest, StoreNamesCannotLeaveTheStoresFolder)
{
    // An empty name, the parent folder, names with a separator and a name with a trailing space
    // are all refused as parameters.
    for (const char* name : {"", "..", "../MY", "a/b", "MY "}) {
        uint32_t error = 0;
        EXPECT_EQ(CertificateStore::openSystemStore(name, error), nullptr) << name;
        EXPECT_EQ(error, ErrorInvalidParameter) << name;
    }
}

TEST_F(CertificateStoreTest, AStoreThatCannotBeCreatedIsAnError)
{
    // A plain file in the middle of the path stops the folders below it from being created even
    // when the tests run as root, which removing permissions would not.
    writeTestFile(data.path() / "zantrel-sign", "a file where the folder belongs");
    uint32_t error = 0;
    EXPECT_EQ(CertificateStore::openSystemStore("MY", error), nullptr);
    EXPECT_NE(error, ErrorSuccess);
}

TEST_F(CertificateStoreTest, CertificatesAreListedByFileNameInBothEncodings)
{
    const auto anna = ZsTest::makeStoreCertificate(annaKey, "Anna Muster");
    const auto bob = ZsTest::makeStoreCertificate(otherKey, "Bob Beispiel");
    // The store is opened while its folder is still empty, so certificates() has to read the
    // folder when it is called.
    const auto store = openMy();
    writeTestFile(storeFolder() / "b-bob.der", bob.der);
    writeTestFile(storeFolder() / "a-anna.pem", anna.pem);
    // None of these three may appear or spoil the list: a PEM header without a certificate behind
    // it, a good certificate under the ending .txt, and a good one in a hidden file.
    writeTestFile(storeFolder() / "c-broken.crt", "-----BEGIN CERTIFICATE-----\nAAAA\n");
    writeTestFile(storeFolder() / "d-notes.txt", anna.pem);
    writeTestFile(storeFolder() / ".hidden.pem", anna.pem);

    const auto list = store->certificates();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->path(), (storeFolder() / "a-anna.pem").string());
    EXPECT_EQ(list[0]->subjectName(), "Anna Muster");
    EXPECT_EQ(list[0]->issuerName(), "Anna Muster");
    // The file holds PEM, yet encoded() gives the DER bytes, the same form as for the .der file.
    EXPECT_EQ(list[0]->encoded(), anna.der);
    EXPECT_EQ(hexOf(list[0]->sha1Hash()), anna.sha1Hex);
    const std::string until = list[0]->validUntil();
    ASSERT_EQ(until.size(), 10u);
    // The date has the form 2031-01-01: hyphens at positions 4 and 7, digits elsewhere.
    for (size_t i = 0; i < until.size(); ++i) {
        EXPECT_TRUE(i == 4 || i == 7 ? until[i] == '-' : std::isdigit(until[i]) != 0) << until;
    }
    EXPECT_EQ(list[1]->subjectName(), "Bob Beispiel");
    EXPECT_EQ(hexOf(list[1]->sha1Hash()), bob.sha1Hex);

    const auto copy = list[1]->duplicate();
    EXPECT_EQ(copy->encoded(), bob.der);
    EXPECT_EQ(copy->path(), list[1]->path());
}

TEST_F(CertificateStoreTest, AStoreClosesOnceAndListsNothingAfterwards)
{
    const auto anna = ZsTest::makeStoreCertificate(annaKey, "Anna Muster");
    const auto store = openMy();
    writeTestFile(storeFolder() / "a-anna.pem", anna.pem);
    const auto before = store->certificates();
    ASSERT_EQ(before.size(), 1u);

    EXPECT_TRUE(store->close());
    EXPECT_FALSE(store->close());
    EXPECT_TRUE(store->certificates().empty());
    // A certificate listed earlier keeps its own data and outlives the closing of its store.
    EXPECT_EQ(before[0]->encoded(), anna.der);
}

TEST_F(CertificateStoreTest, PrivateKeysLieBesideTheirCertificates)
{
    const auto anna = ZsTest::makeStoreCertificate(annaKey, "Anna");
    const auto store = openMy();
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* name;
        std::string key; // empty: no key file
        fs::perms mode;
        uint32_t expected;
    } cases[] = {
        {"pem", ZsTest::privateKeyPkcs8Pem(annaKey), ownerOnly, ErrorSuccess},
        {"der", ZsTest::privateKeyPkcs8Der(annaKey), ownerOnly, ErrorSuccess},
        {"missing", "", ownerOnly, ErrorNoKeyProperty},
        {"readable-by-others", ZsTest::privateKeyPkcs8Pem(annaKey),
         ownerOnly | fs::perms::group_read | fs::perms::others_read, ErrorKeyAccessDenied},
        {"other-key", ZsTest::privateKeyPkcs8Pem(otherKey), ownerOnly, ErrorKeysetMissing},
        {"encrypted", encryptedKeyPem(annaKey), ownerOnly, ErrorBadData},
        {"garbage", "not a key", ownerOnly, ErrorBadData},
    };
    for (const Case& c : cases) {
        // The certificate is the same in each case; only the key file, with the same stem and the
        // ending .key, makes the difference.
        writeTestFile(storeFolder() / (std::string(c.name) + ".pem"), anna.pem);
        if (!c.key.empty()) {
            writeTestFile(storeFolder() / (std::string(c.name) + ".key"), c.key, c.mode);
        }
    }
    for (const auto& certificate : store->certificates()) {
        const std::string name = fs::path(certificate->path()).stem().string();
        // The list comes in file name order, not in table order, so the case is found by the stem:
        // "other-key.pem" belongs to "other-key".
        const Case& c = *std::find_if(std::begin(cases), std::end(cases),
                                      [&](const Case& k) { return name == k.name; });
        // A key file that merely exists counts here, even if it is garbage or belongs to another
        // key; acquirePrivateKey() is what judges it.
        EXPECT_EQ(certificate->hasPrivateKey(), !c.key.empty()) << name;
        PrivateKeyHolder key;
        EXPECT_EQ(certificate->acquirePrivateKey(key), c.expected) << name;
        EXPECT_EQ(key != nullptr, c.expected == ErrorSuccess) << name;
        if (key) {
            // EVP_PKEY_eq returns negative numbers for keys it cannot compare, so only 1 means
            // equal.
            EXPECT_EQ(EVP_PKEY_eq(key.get(), annaKey), 1) << name;
        }
    }
}

TEST(SystemMessages, TextsEndWithALineEndAndUnknownNumbersHaveNone)
{
    EXPECT_EQ(systemMessageText(ErrorCancelled), "The operation was cancelled by the user.\r\n");
    for (const uint32_t code : {ErrorAccessDenied, ErrorNoKeyProperty, ErrorKeysetMissing}) {
        const std::string text = systemMessageText(code);
        // More than two characters means that there is text in front of the line end.
        ASSERT_GT(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    EXPECT_EQ(systemMessageText(12345), "");
}

} // namespace
