/*
 * Exercises Pkcs12File2 as a medium on disk: creating, reopening, changing and activating keys,
 * saving and serializing, and the errors for unsuitable files. Each call of medium() gives a new
 * object on the same path in a temporary folder, so a second object sees only what the first one
 * wrote. The scripted callbacks answer password requests and log them; as writing asks for a
 * password, tests use that log to tell when a write took place. Results are checked through the
 * object, through the parser and through OpenSSL's own output.
 */
#include "Pkcs12File2/Pkcs12File2.h"

#include "../Pkcs12File/Pkcs12TestPeer.h"
#include "Common/Exceptions/ParameterException.h"
#include "Common/Exceptions/PasswordLengthException.h"
#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Values/MediaCodes.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File2/Pkcs12File2Parser.h"
#include "Pkcs12File2Fixtures.h"
#include "support/ExceptionMessage.h"
#include "support/RsaKeyMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/TestPaths.h"

#include "Common/Messages/Messages.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

const char kPassword[] = "geheim-12";
const std::string kIssuer = "Zantrel Sign CA";

// Counts the separate content blocks inside the file. A store takes two, one for its key and one
// for its certificate, so two stores give 4 and three give 6; bank certificates do not add any.
int contentCount(const ByteArray& file)
{
    // d2i_PKCS12 moves the pointer it is given past the bytes it has read, so it works on a copy
    // of the start address.
    const unsigned char* data = file.get();
    PKCS12* p12 = d2i_PKCS12(nullptr, &data, static_cast<long>(file.size()));
    STACK_OF(PKCS7)* contents = PKCS12_unpack_authsafes(p12);
    const int count = sk_PKCS7_num(contents);
    sk_PKCS7_pop_free(contents, PKCS7_free);
    PKCS12_free(p12);
    return count;
}

// A bank key holds public data only: the private key is wrapped just long enough to read its
// modulus and exponent.
HeapObjectPtr<Pkcs12FileBankKey> bankKey(const std::string& bankCode, int32_t usage, EVP_PKEY* key)
{
    const Pkcs12RsaPrivateKey holder(key);
    return makeHeapObject<Pkcs12FileBankKey>(ByteArray(std::string("280")), ByteArray(bankCode),
                                             usage, 1, 1, ByteArray(std::string("bank")),
                                             holder.getModulus(), holder.getExponent(),
                                             ByteArray(std::string("USER1")));
}

// The temporary folder starts without user.p12, so a test has to create the medium or write a file
// itself before it can open one.
class Pkcs12File2Test : public ::testing::Test {
protected:
    Pkcs12File2Test() { callbacks.alwaysAnswerPin(kPassword); }

    // keyLength is in bytes and applies to both user keys: 128 gives 1024 bits. Constructing the
    // medium does not touch the disk, so a test may build it before the file exists or replace the
    // file afterwards.
    std::unique_ptr<Pkcs12File2> medium(uint16_t keyLength = 128,
                                        const std::string& userName = "Anna Muster")
    {
        return std::make_unique<Pkcs12File2>(
            DiskFile(path().string()), callbacks.container(), kIssuer, "ca@example.org",
            Pkcs12RsaPrivateKey(issuerKey().openssl.get()), keyLength, keyLength, userName, "");
    }
    std::filesystem::path path() const { return folder.path() / "user.p12"; }
    static const ZsTest::TestRsaKey& issuerKey() { return ZsTest::rsaTestKey(2048); }
    // Reads the disk afresh on each call, so the result shows the file as it is now and not what a
    // medium holds in memory.
    ByteArray file() const { return DiskFile(path().string()).read(); }

    ZsTest::TempDir folder;
    ZsTest::ScriptedCallbacks callbacks;
};

// Creation asks once, for a new password, and writes the authentication and signature stores.
// Reading the result back with OpenSSL shows that names, encryption and MAC are understood outside
// this library.
TEST_F(Pkcs12File2Test, NewMediumHasTwoStoresNumberedTwoOneZeroThatOpensslReads)
{
    const auto created = medium();
    created->create();
    EXPECT_EQ((std::vector<int32_t>{PinRequest::NewPin}), callbacks.pinRequests());
    EXPECT_EQ(1024u, created->userKey.modulusBits());
    EXPECT_EQ(1024u, created->digKey.modulusBits());
    EXPECT_EQ(4, contentCount(file()));

    const std::string info = ZsTest::opensslPkcs12Info(file(), kPassword, folder.path());
    EXPECT_NE(std::string::npos, info.find(kIssuer + " AuthKeyStore n2 v1 s0")) << info;
    EXPECT_NE(std::string::npos, info.find(kIssuer + " DigKeyStore n2 v1 s0")) << info;
    EXPECT_NE(std::string::npos,
              info.find("PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256"))
        << info;
    EXPECT_NE(std::string::npos, info.find("MAC: sha256, Iteration 2048")) << info;

    const auto reopened = medium();
    reopened->start();
    EXPECT_TRUE(reopened->isFourStoreOpened());
    // Only two of the four stores are in the file. The two empty ones report 2, 1 and 0 as well,
    // which is the numbering a store without a key starts from.
    for (int32_t index = 0; index < 4; ++index) {
        const auto each = reopened->store(index);
        EXPECT_EQ(2, each.number) << index;
        EXPECT_EQ(1, each.version) << index;
        EXPECT_EQ(0, each.state) << index;
    }
    EXPECT_TRUE(reopened->newAuthKey.isNull());
    // The reopened medium has its own key object, so the key material is compared and not the
    // pointers.
    EXPECT_EQ(1, EVP_PKEY_eq(reopened->digKey.get(), created->digKey.get()));
    EXPECT_EQ(ByteArray(std::string("PKCS12 File2::") + path().string()), reopened->readMediaId());
}

TEST_F(Pkcs12File2Test, UserCertificatesAreNonRepudiationOnlyUntil9999)
{
    const auto created = medium();
    created->create();
    X509* certificate = created->digCertificate.get();
    // Comparing the whole mask, not just one bit, also rules out any further key usage.
    EXPECT_EQ(static_cast<uint32_t>(KU_NON_REPUDIATION), X509_get_key_usage(certificate));
    const std::string text = ZsTest::opensslCertificateText(created->digCertificate);
    EXPECT_NE(std::string::npos, text.find("9999 GMT")) << text;
    // X509_get_ext_by_NID returns the position of an extension, and -1 starts the search at the
    // first one. The expected 0, 1 and 2 therefore fix the order of the extensions as well as
    // their presence.
    const int authorityAt = X509_get_ext_by_NID(certificate, NID_authority_key_identifier, -1);
    const int subjectAt = X509_get_ext_by_NID(certificate, NID_subject_key_identifier, -1);
    const int usageAt = X509_get_ext_by_NID(certificate, NID_key_usage, -1);
    EXPECT_EQ(0, authorityAt);
    EXPECT_EQ(1, subjectAt);
    EXPECT_EQ(2, usageAt);
}

// Follows one key through a change: it waits in the new store, becomes active, and the emptied
// store is then ready for the next key.
TEST_F(Pkcs12File2Test, KeyChangeActivationAndTheNextKey)
{
    const auto m = medium();
    m->create();
    // An empty key asks for a new one to be generated, and -1 asks for a derived value. The active
    // version is 1, so the waiting key gets version 2.
    m->setUserKey(Pkcs12File2::kNewAuthStore, Pkcs12RsaPrivateKey(), -1, -1);
    EXPECT_EQ(2, m->newAuthKeyNumber);
    EXPECT_EQ(2, m->newAuthKeyVersion);
    EXPECT_EQ(0, m->newAuthKeyState);
    EVP_PKEY* waiting = m->newAuthKey.get();

    m->activateStore(Pkcs12File2::kNewAuthStore);
    // Equal pointers show that activation moves the waiting key across instead of generating or
    // copying one.
    EXPECT_EQ(waiting, m->userKey.get());
    EXPECT_EQ(2, m->authKeyNumber);
    EXPECT_EQ(2, m->authKeyVersion);
    EXPECT_EQ(1, m->authKeyState);
    EXPECT_TRUE(m->newAuthKey.isNull());
    EXPECT_TRUE(m->newAuthCertificateDer.empty());
    // The emptied store falls back to the numbers of a store without a key: 2, 1 and 0.
    EXPECT_EQ(2, m->newAuthKeyNumber);
    EXPECT_EQ(1, m->newAuthKeyVersion);
    EXPECT_EQ(0, m->newAuthKeyState);

    m->setUserKey(Pkcs12File2::kNewAuthStore, Pkcs12RsaPrivateKey(), -1, -1);
    // The next version follows the active store's 2, giving 3; counting from the emptied store's
    // own 1 would give 2 again and repeat a version already in use.
    EXPECT_EQ(3, m->newAuthKeyVersion);
}

// Activating an empty new store leaves the signature store's state at 0. Activating the
// authentication store itself only sets its state to 1 and keeps its certificate. The log still
// shows just the request from create, so neither call writes the file.
TEST_F(Pkcs12File2Test, ActivationAsksNoPasswordAndEmptyStoreChangesNothing)
{
    const auto m = medium();
    m->create();
    const ByteArray before = m->userCertificateDer;
    m->activateStore(Pkcs12File2::kNewDigStore);
    m->activateStore(Pkcs12File2::kAuthStore);
    EXPECT_EQ(before, m->userCertificateDer);
    EXPECT_EQ(1, m->authKeyState);
    EXPECT_EQ(0, m->digKeyState);
    EXPECT_EQ((std::vector<int32_t>{PinRequest::NewPin}), callbacks.pinRequests());
}

// Saves inside an update are only noted, and endUpdate carries them out as one write.
TEST_F(Pkcs12File2Test, SavesBetweenBeginAndEndWriteOnceWithTheCurrentPassword)
{
    const auto m = medium();
    m->create();
    m->beginUpdate();
    // A second begin does not nest: the single endUpdate below already closes the update and
    // writes.
    m->beginUpdate();
    m->save();
    m->save();
    EXPECT_EQ(1u, callbacks.pinRequests().size());
    m->endUpdate();
    EXPECT_EQ((std::vector<int32_t>{PinRequest::NewPin, PinRequest::CurrentPin}),
              callbacks.pinRequests());
    // An update without a save in it writes nothing, so no password is asked for and the log stays
    // at two entries. The save after it is outside any update and writes at once, which makes
    // three.
    m->beginUpdate();
    m->endUpdate();
    EXPECT_EQ(2u, callbacks.pinRequests().size());
    m->save();
    EXPECT_EQ(3u, callbacks.pinRequests().size());
}

// The medium was never created, so its first write must ask for a new password although it is held
// back. That demand applies to one write only; the next asks for the current password.
TEST_F(Pkcs12File2Test, HeldBackNewUserKeysAreWrittenOnceUnderTheNewPassword)
{
    const auto m = medium();
    const Pkcs12RsaPrivateKey auth(ZsTest::rsaTestKey(1024).openssl.get());
    const Pkcs12RsaPrivateKey dig(ZsTest::rsaTestKey(1032).openssl.get());
    m->beginUpdate();
    m->setNewUserKeys(auth, dig, 1, 1, 1, 1);
    m->save();
    // Nothing reaches the disk before the update ends.
    EXPECT_TRUE(callbacks.pinRequests().empty());
    EXPECT_FALSE(std::filesystem::exists(path()));
    m->endUpdate();
    EXPECT_EQ((std::vector<int32_t>{PinRequest::NewPin}), callbacks.pinRequests());
    EXPECT_TRUE(std::filesystem::exists(path()));
    // The next held-back write is an ordinary one again.
    m->beginUpdate();
    m->save();
    m->endUpdate();
    EXPECT_EQ((std::vector<int32_t>{PinRequest::NewPin, PinRequest::CurrentPin}),
              callbacks.pinRequests());
}

// Tries lengths of 0, 1 and 5 bytes on both ways of setting a password: changePin on an existing
// file and the first write of a medium filled with given keys.
TEST_F(Pkcs12File2Test, ANewPasswordShorterThanSixBytesIsRefusedWhoeverAsks)
{
    const Pkcs12RsaPrivateKey auth(ZsTest::rsaTestKey(1024).openssl.get());
    const Pkcs12RsaPrivateKey dig(ZsTest::rsaTestKey(1032).openssl.get());
    const auto m = medium();
    m->create();
    const ByteArray before = file();
    for (const char* tooShort : {"", "x", "abcde"}) {
        callbacks.answerPin(tooShort);
        EXPECT_THROW(m->changePin(), PasswordLengthException) << tooShort;
        // A rewrite would use fresh salts, so identical bytes mean that the refused change never
        // reached the file.
        EXPECT_EQ(file(), before) << tooShort;

        // The keys of another file, carried over in one held-back write.
        const auto converted = medium();
        // The converted medium writes as a new one and must not meet an existing file, or the
        // write could fail for another reason than the password.
        std::filesystem::remove(path());
        converted->beginUpdate();
        converted->setNewUserKeys(auth, dig, 1, 1, 1, 1);
        callbacks.answerPin(tooShort);
        EXPECT_THROW(converted->endUpdate(), PasswordLengthException) << tooShort;
        EXPECT_FALSE(std::filesystem::exists(path())) << tooShort;
        // Puts the original file back, because the next round changes the password of `m` on it
        // and compares with the same bytes.
        DiskFile(path().string()).write(before);
    }
}

// The four numbers are the two versions followed by the two key numbers, each with authentication
// before signature. So 5, 7, 1, 2 gives the authentication key number 1 version 5 and the
// signature key number 2 version 7.
TEST_F(Pkcs12File2Test, SetNewUserKeysStoresGivenOrDerivedNumbers)
{
    const auto m = medium();
    const Pkcs12RsaPrivateKey auth(ZsTest::rsaTestKey(1024).openssl.get());
    const Pkcs12RsaPrivateKey dig(ZsTest::rsaTestKey(1032).openssl.get());
    m->setNewUserKeys(auth, dig, 5, 7, 1, 2);
    EXPECT_EQ(auth.get(), m->userKey.get());
    EXPECT_EQ(dig.get(), m->digKey.get());
    EXPECT_EQ(1, m->authKeyNumber);
    EXPECT_EQ(5, m->authKeyVersion);
    EXPECT_EQ(2, m->digKeyNumber);
    EXPECT_EQ(7, m->digKeyVersion);
    // With -1 each version goes up by one, from 5 to 6 and from 7 to 8. The key number is not
    // counted up: both become 2, whether it was 1 or 2 before.
    m->setNewUserKeys(auth, dig, -1, -1, -1, -1);
    EXPECT_EQ(2, m->authKeyNumber);
    EXPECT_EQ(6, m->authKeyVersion);
    EXPECT_EQ(2, m->digKeyNumber);
    EXPECT_EQ(8, m->digKeyVersion);
}

// Without a user name no certificate can be made. The check has to come before the given 5 and 9
// are stored, or the store would carry numbers for a key it does not have; it still shows 2 and 1.
TEST_F(Pkcs12File2Test, MissingUserDataRefusesBeforeAnythingChanges)
{
    const auto m = medium(128, "");
    const std::string message = ZsTest::messageOf<ParameterException>(
        [&] { m->setUserKey(Pkcs12File2::kNewAuthStore, Pkcs12RsaPrivateKey(), 5, 9); });
    EXPECT_NE(std::string::npos,
              message.find(formatMessage(MessageId::MissingParametersCertificateGeneration)));
    EXPECT_EQ(2, m->newAuthKeyNumber);
    EXPECT_EQ(1, m->newAuthKeyVersion);
    EXPECT_TRUE(m->newAuthKey.isNull());
    EXPECT_FALSE(std::filesystem::exists(path()));
}

// 127 bytes are 1016 bits, just below the limit. A length of 0 is refused like any other short one
// and not replaced by a default.
TEST_F(Pkcs12File2Test, KeyLengthsAreTakenAsTheyAreDownTo1024Bits)
{
    EXPECT_THROW(medium(0)->create(), SecurityFileException);
    EXPECT_THROW(medium(127)->create(), SecurityFileException);
    EXPECT_FALSE(std::filesystem::exists(path()));
}

// Both files have a valid MAC under the right password but lack a complete pair of stores: the
// first name matches neither store, the second file has no signature store. The caller gets the
// same message and the same 255 tries as for a wrong password.
TEST_F(Pkcs12File2Test, SingleStoreFileOrWrongPasswordGives296)
{
    const auto key = ZsTest::makeRsaTestKey(1024);
    const X509CertificatePtr certificate = ZsTest::selfSigned(key->openssl.get(), "user");
    for (const std::string& name : {kIssuer + " KeyStore", kIssuer + " AuthKeyStore n2 v1 s1"}) {
        const ByteArray bytes = ZsTest::opensslExportPkcs12(
            key->openssl.get(), {certificate}, kPassword, {"-name", name}, folder.path());
        DiskFile(path().string()).write(bytes);
        const auto m = medium();
        int32_t tries = 0;
        const std::string message = ZsTest::messageOf<VerificationException>(
            [&] { m->verifyMediaPassword(PinRequest::CurrentPin); },
            [&](const VerificationException& e) { tries = e.getRemainingTries(); });
        EXPECT_NE(std::string::npos, message.find(formatMessage(MessageId::DiskMacInvalid)))
            << name;
        EXPECT_EQ(255, tries);
    }
}

// Both stores are found by name alone, so the medium opens. The missing values stay at -1 and are
// not replaced by the 2, 1 and 0 of an empty store.
TEST_F(Pkcs12File2Test, NamesWithoutNumbersOpenWithMinusOne)
{
    const auto auth = ZsTest::makeRsaTestKey(1024);
    const auto dig = ZsTest::makeRsaTestKey(1024);
    DiskFile(path().string())
        .write(ZsTest::buildStoresFile({{kIssuer + " AuthKeyStore", auth->openssl.get(),
                                         ZsTest::selfSigned(auth->openssl.get(), "a")},
                                        {kIssuer + " DigKeyStore", dig->openssl.get(),
                                         ZsTest::selfSigned(dig->openssl.get(), "d")}},
                                       {}, kPassword));
    const auto m = medium();
    m->start();
    EXPECT_EQ(-1, m->authKeyNumber);
    EXPECT_EQ(-1, m->digKeyVersion);
    EXPECT_EQ(-1, m->digKeyState);
}

// The parser reverses the leftover certificates once per key. Two stores restore the written
// order, while a third turns it round, so the bank connections come back swapped after a new
// signature key has been added.
TEST_F(Pkcs12File2Test, BankConnectionOrderAfterTwoOrThreeStoresAndSerializeMatchesTheFile)
{
    std::vector<std::unique_ptr<ZsTest::TestRsaKey>> bankKeys;
    for (int i = 0; i < 2; ++i) {
        bankKeys.push_back(ZsTest::makeRsaTestKey(1024));
    }
    for (bool withNewStore : {false, true}) {
        // A new medium is never written over another file.
        std::filesystem::remove(path());
        const auto m = medium();
        m->create();
        // Starts from an empty list so that exactly the two connections below are written.
        m->bankConnections = Pkcs12File::BankConnections();
        m->bankConnections.append(makeHeapObject<Pkcs12FileBankConnection>(
            bankKey("11111111", 1, bankKeys[0]->openssl.get()),
            bankKey("11111111", 2, bankKeys[1]->openssl.get())));
        // The second bank has a key for usage 1 only; the null pointer stands for the absent key
        // and must survive the save.
        m->bankConnections.append(makeHeapObject<Pkcs12FileBankConnection>(
            bankKey("22222222", 1, bankKeys[1]->openssl.get()),
            HeapObjectPtr<Pkcs12FileBankKey>()));
        if (withNewStore) {
            m->setUserKey(Pkcs12File2::kNewDigStore, Pkcs12RsaPrivateKey(), -1, -1);
        }
        m->save();
        const ByteArray serialized = m->serialize(ByteArray(std::string(kPassword)));

        const auto reopened = medium();
        reopened->start();
        ASSERT_EQ(2, reopened->bankConnections.count());
        const std::vector<std::string> expected =
            withNewStore ? std::vector<std::string>{"22222222", "11111111"}
                         : std::vector<std::string>{"11111111", "22222222"};
        for (uint16_t i = 0; i < 2; ++i) {
            EXPECT_EQ(ByteArray(expected[i]),
                      reopened->bankConnections.at(i)->getBankKey(1)->getBankCode())
                << withNewStore;
        }
        EXPECT_EQ(withNewStore ? 6 : 4, contentCount(file()));
        // Without the third store there is no new key on either side, which the second half of the
        // condition accepts.
        EXPECT_EQ(1, EVP_PKEY_eq(reopened->newDigKey.get(), m->newDigKey.get()) ||
                         (m->newDigKey.isNull() && reopened->newDigKey.isNull()));

        // What serialize gives is what the file holds, salts aside.
        const auto fromFile = Pkcs12File2Parser::parse(file(), ByteArray(std::string(kPassword)));
        const auto fromSerialized =
            Pkcs12File2Parser::parse(serialized, ByteArray(std::string(kPassword)));
        ASSERT_EQ(fromFile->pairs.getCount(), fromSerialized->pairs.getCount());
        for (uint32_t i = 0; i < fromFile->pairs.getCount(); ++i) {
            EXPECT_EQ(fromFile->pairs[i]->name, fromSerialized->pairs[i]->name);
            EXPECT_EQ(fromFile->pairs[i]->certificate.toDer(),
                      fromSerialized->pairs[i]->certificate.toDer());
        }
        ASSERT_EQ(fromFile->otherCertificates.getCount(),
                  fromSerialized->otherCertificates.getCount());
        for (uint32_t i = 0; i < fromFile->otherCertificates.getCount(); ++i) {
            EXPECT_EQ(fromFile->otherCertificates[i].toDer(),
                      fromSerialized->otherCertificates[i].toDer());
        }
    }
}

// The upload data is built without a medium or a file. Here each key is followed by its number and
// then its version, unlike in setNewUserKeys: 3, 4 gives n3 v4 and 5, 6 gives n5 v6. Both stores
// carry state 1 from the start, with no activation step.
TEST_F(Pkcs12File2Test, UploadDataHoldsBothKeysActivated)
{
    const Pkcs12RsaPrivateKey auth(ZsTest::rsaTestKey(1024).openssl.get());
    const Pkcs12RsaPrivateKey dig(ZsTest::rsaTestKey(1032).openssl.get());
    const ByteArray bytes = Pkcs12File2::createUploadData(
        kIssuer, "ca@example.org", Pkcs12RsaPrivateKey(issuerKey().openssl.get()),
        ByteArray(std::string(kPassword)), Pkcs12File::BankConnections(), "Anna", "", auth, 3, 4,
        dig, 5, 6);
    const std::string info = ZsTest::opensslPkcs12Info(bytes, kPassword, folder.path());
    EXPECT_NE(std::string::npos, info.find(kIssuer + " AuthKeyStore n3 v4 s1")) << info;
    EXPECT_NE(std::string::npos, info.find(kIssuer + " DigKeyStore n5 v6 s1")) << info;
    EXPECT_EQ(4, contentCount(bytes));
}

// Only the authentication store is filled, and a file needs both. The failure must come while the
// content is being built, before the disk is touched.
TEST_F(Pkcs12File2Test, BuildingWithoutASignatureStoreFailsWith381AndWritesNothing)
{
    const auto m = medium();
    m->setUserKey(Pkcs12File2::kAuthStore, Pkcs12RsaPrivateKey(), -1, -1);
    const std::string message = ZsTest::messageOf<SecurityFileException>([&] { m->save(); });
    // A find result of 0 means the message begins with this text. Only the first 20 characters are
    // compared, so the detail that follows does not matter.
    EXPECT_EQ(0u, message.find(
                      formatMessage(MessageId::ErrorCreatingPkcs12SecurityFile, "").substr(0, 20)))
        << message;
    EXPECT_FALSE(std::filesystem::exists(path()));
}

} // namespace

namespace {

// The MAC accepts the password, but the contents are encrypted under another one. This must not
// look like a wrong password, so a different exception type is expected.
TEST_F(Pkcs12File2Test, ContentTheMacPasswordDoesNotOpenGives380AndKeepsTheStores)
{
    const auto m = medium();
    m->create();
    EVP_PKEY* before = m->userKey.get();
    const auto key = ZsTest::makeRsaTestKey(1024);
    // Replaces the file behind the open medium; verifyMediaPassword then reads the new bytes while
    // the old stores are still in memory.
    DiskFile(path().string())
        .write(ZsTest::buildStoresFile({{kIssuer + " AuthKeyStore n2 v1 s0", key->openssl.get(),
                                         ZsTest::selfSigned(key->openssl.get(), "a")}},
                                       {}, kPassword, "another-password"));
    const std::string message = ZsTest::messageOf<SecurityFileException>(
        [&] { m->verifyMediaPassword(PinRequest::CurrentPin); });
    EXPECT_EQ(0u, message.find(
                      formatMessage(MessageId::ErrorReadingPkcs12SecurityFile, "").substr(0, 20)))
        << message;
    // The same pointer as before shows that a failed read is detected before the stores in memory
    // are replaced, so the medium keeps its usable keys.
    EXPECT_EQ(before, m->userKey.get());
}

} // namespace
