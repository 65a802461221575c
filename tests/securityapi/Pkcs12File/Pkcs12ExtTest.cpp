/*
 * Checks the reading and building of PKCS#12 files through the PKCS12EXT functions and through
 * OpensslPkcs12Ptr, the holder on top of them. Input comes from the openssl command line, from
 * PKCS12_create or from safes put together here; it is turned into DER, parsed again and compared
 * with the fixture's key and certificates. Building runs in a fixed order: add keys and
 * certificates to a stack of safes, make a file of the safes, then encode it. Raw OpenSSL objects
 * are freed by hand, except for parse results, which their owner frees.
 */
#include "Pkcs12File/Pkcs12Ext.h"

#include "Common/Exceptions/SecurityFileException.h"
#include "Common/Exceptions/VerificationException.h"
#include "Common/Messages/Messages.h"
#include "Pkcs12File/OpensslCrypto.h"
#include "Pkcs12File/OpensslPkcs12Ptr.h"
#include "Pkcs12TestPeer.h"
#include "support/CertificateMaker.h"
#include "support/ExceptionMessage.h"
#include "support/OpensslCli.h"
#include "support/RsaKeyMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <fstream>
#include <string>
#include <vector>

using namespace SecurityApi;

namespace {

const char kPassword[] = "geheim-12";

// What PKCS12EXT_parse2 handed back, owned.
struct Parsed {
    // Starts at a value the tests never expect from PKCS12EXT_parse2, so a call that did not
    // happen cannot pass for success (1) or refusal (0).
    int result = -1;
    unsigned long firstError = 0;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509) * others = nullptr;

    // Copying is ruled out because two copies would free the same OpenSSL objects.
    Parsed() = default;
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
    // OpenSSL's free functions accept null, so this also holds after a failed parse that filled in
    // nothing. The stack is freed together with the certificates in it.
    ~Parsed()
    {
        EVP_PKEY_free(key);
        X509_free(certificate);
        sk_X509_pop_free(others, X509_free);
    }

    // Gives the common names in stack order, which is what the order checks compare. A null stack
    // counts as -1 in sk_X509_num, so the loop does not run and the list is empty.
    std::vector<std::string> otherNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < sk_X509_num(others); ++i) {
            names.push_back(
                X509CertificatePtr(sk_X509_value(others, i)).getSubjectEntry(NID_commonName));
        }
        return names;
    }
};

// Decodes the DER and runs PKCS12EXT_parse2 on it, storing the outcome in out. The password is
// passed on unchanged, so null and "" stay different. Pass a fresh Parsed each time, because the
// old pointers in it are not freed before the call.
void parse(const ByteArray& der, const char* password, int keyIndex, Parsed& out)
{
    OpensslPkcs12Ptr p12;
    p12.fromDer(der);
    // Empties the queue after decoding, so that firstError can only come from the parse itself.
    ERR_clear_error();
    out.result =
        PKCS12EXT_parse2(p12.get(), password, &out.key, keyIndex, &out.certificate, &out.others);
    out.firstError = ERR_peek_error();
    ERR_clear_error();
}

// Encodes the file and leaves ownership of p12 with the caller. With a null start pointer
// i2d_PKCS12 allocates the buffer itself, and that buffer must go back through OPENSSL_free.
ByteArray derOf(PKCS12* p12)
{
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12(p12, &der);
    ByteArray bytes(der, static_cast<uint32_t>(length));
    OPENSSL_free(der);
    return bytes;
}

class Pkcs12Ext : public ::testing::Test {
protected:
    // Runs after the fixture's members have been built, so the keys and certificates below already
    // exist when init() is called.
    void SetUp() override { OpensslCrypto::init(); }

    // Issues a certificate for the given key, signed by the fixture's RSA key under the name
    // "user". It reads the member key, so that member has to be declared before the certificates
    // made with this method.
    X509CertificatePtr certificate(const std::string& name, EVP_PKEY* subjectKey) const
    {
        return X509CertificatePtr::fromDer(ZsTest::makeCertificate(
            subjectKey, {{NID_commonName, name}}, key.openssl.get(), {{NID_commonName, "user"}}));
    }

    // Exports the key with three certificates in the order user, first, second; the order checks
    // below count on it.
    ByteArray exportFile(const std::string& password, const std::vector<std::string>& options)
    {
        return ZsTest::opensslExportPkcs12(key.openssl.get(), {user, first, second}, password,
                                           options, folder.path());
    }

    const ZsTest::TestRsaKey& key = ZsTest::rsaTestKey(1024);
    // The further certificates carry this EC key, so user is the single certificate that matches
    // the RSA key.
    const ZsTest::EvpPkeyPtr otherKey = ZsTest::makeEcTestKey();
    const X509CertificatePtr user = X509CertificatePtr::fromDer(
        ZsTest::makeSelfSignedCertificate(key.openssl.get(), {{NID_commonName, "user"}}));
    const X509CertificatePtr first = certificate("first", otherKey.get());
    const X509CertificatePtr second = certificate("second", otherKey.get());
    const ZsTest::TempDir folder;
};

// Reads the same content in the tool's default and its legacy encryption. The certificates go in
// as user, first, second; user is taken out as the match for the key, and the rest come back as
// second, first.
TEST_F(Pkcs12Ext, ReadsKeyCertificateAndTheOthersInReverseOrder)
{
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"-legacy"}}) {
        SCOPED_TRACE(options.empty() ? "default" : options[0]);
        Parsed parsed;
        parse(exportFile(kPassword, options), kPassword, 0, parsed);
        ASSERT_EQ(parsed.result, 1);
        EXPECT_EQ(parsed.firstError, 0u);
        ASSERT_NE(parsed.key, nullptr);
        EXPECT_EQ(EVP_PKEY_eq(parsed.key, key.openssl.get()), 1);
        ASSERT_NE(parsed.certificate, nullptr);
        EXPECT_EQ(X509_cmp(parsed.certificate, user.get()), 0);
        EXPECT_EQ(parsed.otherNames(), (std::vector<std::string>{"second", "first"}));
    }
}

// Key indexes count from 0, so index 1 asks for a second key in a file that has one. That is still
// a success with result 1, but without a key no certificate can be matched, and user joins the
// others at the end of the reversed list.
TEST_F(Pkcs12Ext, KeyIndexBeyondTheKeysReturnsNoKeyAndEveryCertificateAsOther)
{
    Parsed parsed;
    parse(exportFile(kPassword, {}), kPassword, 1, parsed);
    EXPECT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.key, nullptr);
    EXPECT_EQ(parsed.certificate, nullptr);
    EXPECT_EQ(parsed.otherNames(), (std::vector<std::string>{"second", "first", "user"}));
}

TEST_F(Pkcs12Ext, OpensFilesWithoutPasswordWithANullOrEmptyPassword)
{
    // OpenSSL tells "no password" (null) from the empty text in the MAC key.
    PKCS12* none =
        PKCS12_create(nullptr, nullptr, key.openssl.get(), user.get(), nullptr, 0, 0, 0, 0, 0);
    ASSERT_NE(none, nullptr);
    const ByteArray withoutPassword = derOf(none);
    PKCS12_free(none);
    const ByteArray emptyPassword = exportFile("", {});
    // Runs the four combinations of file and password; each must open without leaving an error
    // from an attempt that did not fit.
    for (const ByteArray* file : {&withoutPassword, &emptyPassword}) {
        for (const char* password : {static_cast<const char*>(nullptr), ""}) {
            SCOPED_TRACE(std::string(file == &withoutPassword ? "no password" : "empty") + "/" +
                         (password == nullptr ? "null" : "\"\""));
            Parsed parsed;
            parse(*file, password, 0, parsed);
            EXPECT_EQ(parsed.result, 1);
            EXPECT_EQ(parsed.firstError, 0u);
            EXPECT_NE(parsed.key, nullptr);
            EXPECT_NE(parsed.certificate, nullptr);
        }
    }
}

// A refusal has to return 0, leave the PKCS12 library's reason as the oldest error and hand out no
// key, certificate or stack. A file without a MAC is refused even with the right password, so its
// content is never accepted unchecked.
TEST_F(Pkcs12Ext, RefusesWrongPasswordsAndFilesWithoutMac)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* password;
        int reason;
    } cases[] = {
        {"wrong password", {}, "falsch", PKCS12_R_MAC_VERIFY_FAILURE},
        {"wrong password, empty", {}, "", PKCS12_R_MAC_VERIFY_FAILURE},
        {"no MAC", {"-nomac"}, kPassword, PKCS12_R_MAC_ABSENT},
        {"no MAC, null password", {"-nomac"}, nullptr, PKCS12_R_MAC_ABSENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed parsed;
        parse(exportFile(kPassword, c.options), c.password, 0, parsed);
        EXPECT_EQ(parsed.result, 0);
        EXPECT_EQ(ERR_GET_LIB(parsed.firstError), ERR_LIB_PKCS12);
        EXPECT_EQ(ERR_GET_REASON(parsed.firstError), c.reason);
        EXPECT_EQ(parsed.key, nullptr);
        EXPECT_EQ(parsed.certificate, nullptr);
        EXPECT_EQ(parsed.others, nullptr);
    }
    // Gives the null-file call an empty queue, because ERR_peek_error would otherwise show an
    // older reason.
    ERR_clear_error();
    EXPECT_EQ(PKCS12EXT_parse2(nullptr, kPassword, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), PKCS12_R_INVALID_NULL_PKCS12_POINTER);
    ERR_clear_error();
}

// Puts two certificates into separate safes and the key next to the one it belongs to, once in the
// second safe and once in the first. The parse has to pick user by its key, not by its position.
TEST_F(Pkcs12Ext, FindsTheMatchingCertificateWhereverItIs)
{
    const struct {
        const char* name;
        const X509CertificatePtr* before;
        const X509CertificatePtr* after;
        std::vector<std::string> others;
    } cases[] = {
        {"second matches", &first, &user, {"first"}},
        {"first matches", &user, &second, {"second"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pair in a safe of its own; the key goes with the matching one.
        STACK_OF(PKCS7)* safes = nullptr;
        // Compares addresses, not contents: the table points straight at the fixture's members. In
        // the first row before is &first, so userFirst is false and the key goes into the call
        // named "two".
        const bool userFirst = c.before == &user;
        // The first call starts from a null stack and creates it; the second adds to the same one.
        ASSERT_EQ(PKCS12EXT_addKeyAndCertificate(&safes, kPassword, "one",
                                                 userFirst ? key.openssl.get() : nullptr,
                                                 c.before->get(), nullptr, 0, 0, 0, 0),
                  1);
        ASSERT_EQ(PKCS12EXT_addKeyAndCertificate(&safes, kPassword, "two",
                                                 userFirst ? nullptr : key.openssl.get(),
                                                 c.after->get(), nullptr, 0, 0, 0, 0),
                  1);
        // The last argument is the MAC iteration count, where 0 selects the default. From here on
        // the test treats safes as handed over and frees only the finished file.
        PKCS12* p12 = PKCS12EXT_createFromSafes(safes, kPassword, -1, 0);
        ASSERT_NE(p12, nullptr);
        const ByteArray der = derOf(p12);
        PKCS12_free(p12);
        Parsed parsed;
        parse(der, kPassword, 0, parsed);
        ASSERT_EQ(parsed.result, 1);
        ASSERT_NE(parsed.certificate, nullptr);
        EXPECT_EQ(X509_cmp(parsed.certificate, user.get()), 0);
        EXPECT_EQ(parsed.otherNames(), c.others);
        // The friendly name of the bag is the certificate's alias.
        int length = 0;
        // The alias comes with its length, so the string is built from both and does not rely on a
        // terminating zero.
        const unsigned char* alias = X509_alias_get0(parsed.certificate, &length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(alias), length),
                  userFirst ? "one" : "two");
    }
}

TEST_F(Pkcs12Ext, IgnoresCertificateBagsOfOtherTypes)
{
    STACK_OF(PKCS7)* safes = nullptr;
    ASSERT_EQ(PKCS12EXT_addKeyAndCertificate(&safes, kPassword, nullptr, key.openssl.get(),
                                             user.get(), nullptr, 0, 0, 0, 0),
              1);
    // Builds a certificate bag by hand, because the helper used above only makes ordinary X.509
    // bags. The content is a real certificate, but the bag is labelled sdsiCertificate, and that
    // label has to decide.
    STACK_OF(PKCS12_SAFEBAG)* bags = sk_PKCS12_SAFEBAG_new_null();
    PKCS12_SAFEBAG* sdsi = PKCS12_item_pack_safebag(first.get(), ASN1_ITEM_rptr(X509),
                                                    NID_sdsiCertificate, NID_certBag);
    ASSERT_NE(sdsi, nullptr);
    sk_PKCS12_SAFEBAG_push(bags, sdsi);
    // With -1 as algorithm the safe is stored unencrypted. The bags are encoded into the safe, so
    // the stack and its bag are still ours to free afterwards.
    ASSERT_NE(PKCS12_add_safe(&safes, bags, -1, 0, nullptr), 0);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    PKCS12* p12 = PKCS12EXT_createFromSafes(safes, kPassword, -1, 0);
    ASSERT_NE(p12, nullptr);
    const ByteArray der = derOf(p12);
    PKCS12_free(p12);

    Parsed parsed;
    parse(der, kPassword, 0, parsed);
    EXPECT_EQ(parsed.result, 1);
    EXPECT_EQ(parsed.firstError, 0u);
    EXPECT_NE(parsed.key, nullptr);
    EXPECT_NE(parsed.certificate, nullptr);
    // The odd bag is skipped without an error, and its certificate does not show up among the
    // others.
    EXPECT_EQ(parsed.otherNames(), std::vector<std::string>{});
}

TEST_F(Pkcs12Ext, BuildsFilesInOpensslsDefaultFormat)
{
    // The stack only borrows the certificate: sk_X509_push takes no reference, and sk_X509_free
    // below releases the stack but not its content, which the fixture still owns.
    STACK_OF(X509)* further = sk_X509_new_null();
    sk_X509_push(further, first.get());
    STACK_OF(PKCS7)* safes = nullptr;
    ASSERT_EQ(PKCS12EXT_addKeyAndCertificate(&safes, kPassword, "Zantrel KeyStore",
                                             key.openssl.get(), user.get(), further, 0, 0, 0, 0),
              1);
    sk_X509_free(further);
    PKCS12* p12 = PKCS12EXT_createFromSafes(safes, kPassword, -1, 0);
    ASSERT_NE(p12, nullptr);
    const ByteArray der = derOf(p12);
    PKCS12_free(p12);

    // Lets the openssl tool describe the file, so the format is judged by a reader other than the
    // code that wrote it.
    const std::string info = ZsTest::opensslPkcs12Info(der, kPassword, folder.path());
    ASSERT_FALSE(info.empty());
    // The expected pieces follow the tool's own spelling, spaces included, so a change in its
    // output format would show up here as a failure.
    for (const char* line :
         {"MAC: sha256, Iteration 2048", "MAC length: 32, salt length: 8",
          "PKCS7 Encrypted data: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256",
          "Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256",
          "friendlyName: Zantrel KeyStore", "subject=CN = first"}) {
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    }
    // The local key id is the SHA-1 of the certificate, on both bags.
    unsigned char digest[20];
    unsigned int length = 0;
    X509_digest(user.get(), EVP_sha1(), digest, &length);
    std::string keyId = "localKeyID:";
    for (unsigned int i = 0; i < length; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", digest[i]);
        keyId += hex;
    }
    const size_t firstId = info.find(keyId);
    ASSERT_NE(firstId, std::string::npos) << keyId << "\n" << info;
    // Searching on from just behind the first hit finds the second bag, so the key and its
    // certificate carry the same id.
    EXPECT_NE(info.find(keyId, firstId + 1), std::string::npos);
}

TEST_F(Pkcs12Ext, RefusesACertificateThatDoesNotMatchTheKey)
{
    STACK_OF(PKCS7)* safes = nullptr;
    // A certificate without a key is accepted, as there is nothing to compare it with. This leaves
    // one safe on the stack to check against.
    ASSERT_EQ(PKCS12EXT_addKeyAndCertificate(&safes, kPassword, nullptr, nullptr, first.get(),
                                             nullptr, 0, 0, 0, 0),
              1);
    STACK_OF(PKCS7)* const before = safes;
    // Now the RSA key is given with a certificate for the EC key. The call has to fail before it
    // touches the stack, so both the pointer and the count of 1 stay as they were.
    EXPECT_EQ(PKCS12EXT_addKeyAndCertificate(&safes, kPassword, nullptr, key.openssl.get(),
                                             first.get(), nullptr, 0, 0, 0, 0),
              0);
    EXPECT_EQ(safes, before);
    EXPECT_EQ(sk_PKCS7_num(safes), 1);
    // No file is made from these safes, so the test frees them itself.
    sk_PKCS7_pop_free(safes, PKCS7_free);
    ERR_clear_error();
}

TEST_F(Pkcs12Ext, MacIterationsMinusOneLeaveTheFileWithoutMac)
{
    STACK_OF(PKCS7)* safes = nullptr;
    ASSERT_EQ(PKCS12EXT_addKeyAndCertificate(&safes, kPassword, nullptr, key.openssl.get(),
                                             user.get(), nullptr, 0, 0, 0, 0),
              1);
    // Here the last argument is -1 where the other tests pass 0, and this alone decides that the
    // file gets no MAC.
    PKCS12* p12 = PKCS12EXT_createFromSafes(safes, kPassword, -1, -1);
    ASSERT_NE(p12, nullptr);
    EXPECT_EQ(PKCS12_mac_present(p12), 0);
    PKCS12_free(p12);
}

// Follows one holder through its outcomes. A wrong password throws, a key index past the end
// returns false, and the right password with index 0 returns true and fills in key, certificate
// and others. What was found is then written under a new password and read again.
TEST_F(Pkcs12Ext, HolderMapsFailuresToTheKeyFileMessages)
{
    OpensslPkcs12Ptr p12;
    p12.fromDer(exportFile(kPassword, {}));
    Pkcs12RsaPrivateKey foundKey;
    X509CertificatePtr foundCertificate;
    OpensslX509StackPtr others;
    EXPECT_EQ(ZsTest::exactMessageOf<VerificationException>([&] {
                  p12.parse(ByteArray(std::string("falsch")), foundKey, foundCertificate, &others,
                            0);
              }),
              formatMessage(MessageId::DiskMacInvalid));
    // The exception already carries the reason, so the OpenSSL queue must be empty after it.
    EXPECT_EQ(ERR_peek_error(), 0u);
    EXPECT_FALSE(
        p12.parse(ByteArray(std::string(kPassword)), foundKey, foundCertificate, &others, 1));
    ASSERT_TRUE(
        p12.parse(ByteArray(std::string(kPassword)), foundKey, foundCertificate, &others, 0));
    EXPECT_EQ(foundKey.getModulus(), key.publicKey.getModulus());
    EXPECT_EQ(X509_cmp(foundCertificate.get(), user.get()), 0);

    OpensslPkcs12Ptr rewritten;
    OpensslX509StackPtr further;
    ASSERT_TRUE(further.createEmpty());
    further.push(first.get());
    // Writes with the key and certificate just parsed and a different password, which is the path
    // a password change needs.
    rewritten.create(ByteArray(std::string("neu-123")), "Zantrel KeyStore", foundKey,
                     foundCertificate, further.get());
    OpensslPkcs12Ptr reread;
    reread.fromDer(rewritten.toDer());
    OpensslX509StackPtr rereadOthers;
    ASSERT_TRUE(reread.parse(ByteArray(std::string("neu-123")), foundKey, foundCertificate,
                             &rereadOthers, 0));
    // Only the further certificate is left over; the user's own was matched to the key and is not
    // counted here.
    EXPECT_EQ(sk_X509_num(rereadOthers.get()), 1);

    // Bytes that OpenSSL cannot decode: its reason and where we noticed it.
    OpensslPkcs12Ptr junk;
    const std::string message = ZsTest::exactMessageOf<SecurityFileException>(
        [&] { junk.fromDer(ByteArray(std::string("no PKCS#12 here"))); });
    const std::string processing = formatMessage(MessageId::ErrorProcessingPkcs12SecurityFile, "");
    // The text inside the parentheses varies with OpenSSL's reason, so only the part up to and
    // including the first "(" is compared with the message template.
    EXPECT_EQ(message.substr(0, processing.find('(') + 1),
              processing.substr(0, processing.find('(') + 1));
    EXPECT_NE(message.find(": OpensslPkcs12Ptr:"), std::string::npos) << message;
    // A failed decode leaves the holder empty, and an empty holder encodes to no bytes.
    EXPECT_EQ(junk.get(), nullptr);
    EXPECT_TRUE(OpensslPkcs12Ptr().toDer().empty());
    ERR_clear_error();
}

} // namespace
