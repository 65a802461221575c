// The DbSign card through the shipped host's EBICS chip-card modes behind a
// private pcscd: the default X001/A006 and the other versions verified by
// OpenSSL, the PUK blocking of "InvalidatePuk", info, the PIN change and a
// card that still holds its transport PIN.
#include "SigningCardRun.h"

#include "support/CardSignatureCli.h"
#include "support/CertificateMaker.h"
#include "support/DbSignCardImage.h"
#include "support/OpensslCli.h"
#include "support/RsaKeyMaker.h"
#include "support/StoreCertificateMaker.h"

#include "Common/Values/RsaPublicKey.h"

#include <openssl/evp.h>

using namespace SigningCardRuns;
namespace Image = ZsTest::DbSignImage;

namespace {

// Runs the shipped host in its EBICS modes against a simulated DbSign card and judges the outcome
// from outside: from the posted result, the trace, the card's own state and OpenSSL. The fixture
// holds one parameter map that stands for the bank's page. A test makes a card image, inserts it
// into the front end, completes the map, has signAsBank() sign it where a hash value is to be
// signed, and then calls run() with the scripted entries. The map and the inserted card outlive a
// run, so a second run in the same test starts from what the first one left.
SecurityApi::ByteArray arrayOf(const CardSim::Bytes& bytes)
{
    return SecurityApi::ByteArray(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

const ZsTest::TestRsaKey& bankKey()
{
    return ZsTest::rsaTestKey(1024);
}

class DbSignHostTest : public CardHostTest {
protected:
    // The profiles name extra driver readers for the front end. By default there are none and the
    // card goes into reader 0.
    explicit DbSignHostTest(const std::vector<std::string>& driverProfiles = {})
        : CardHostTest(driverProfiles)
    {
        for (const auto& [name, value] : bankPage(kEbics, "")) {
            // The type is left out of the map because run() is given it as its first argument.
            if (name != "Type") {
                parameters[name] = value;
            }
        }
        parameters["CardTypes"] = "DBSIGN";
        parameters["Language"] = "en";
        // The certificate holds the key that signAsBank() signs with; the two have to change
        // together, or the host would check the signature against the wrong key.
        parameters["BankSignKeyCertificate"] = bankCertificate(bankKey());
        parameters["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
        // The transport-PIN test writes this file again with a line of its own and therefore
        // repeats rootSetting() in front of it.
        settings.writeMachineFile(rootSetting());
    }

    // The bank's signature over the page as it stands, PKCS #1 with the
    // hash of the method's authentication version (X001 SHA-1, X002
    // SHA-256; the card's default is X001).
    void signAsBank()
    {
        const auto method = parameters.find("SecurityMethod");
        // rfind with position 0 looks at the start of the string alone, so this is a prefix test:
        // "X002/A005" gives SHA-256, while "X001/A004" or an absent method gives SHA-1.
        const bool x002 = method != parameters.end() && method->second.rfind("X002", 0) == 0;
        const SecurityApi::ByteArray text(signedParameterText(parameters));
        parameters["BankSignature"] =
            b64(ZsTest::opensslSign(bankKey(), text, x002 ? EVP_sha256() : EVP_sha1(), false));
    }
    // The card keeps no bank data: its pages say so, as a bank's page for
    // this card does.
    static std::string withoutNotepad(const std::string& flags)
    {
        // An empty list gives just the one flag, without a leading comma; "InvalidatePuk" becomes
        // "InvalidatePuk,NoEfNotepadOnCard".
        return flags.empty() ? std::string("NoEfNotepadOnCard") : flags + ",NoEfNotepadOnCard";
    }
    // A sign run of the hash value with the method (empty: the card's
    // default), the PIN typed on the page.
    CardRunEnd signHash(const std::string& method, const std::string& hash,
                        const std::string& flags, const Image::Options& options)
    {
        // The map still holds the method of an earlier run, so it must be erased for the card's
        // default to apply.
        if (method.empty()) {
            parameters.erase("SecurityMethod");
        } else {
            parameters["SecurityMethod"] = method;
        }
        parameters["SigHashValue"] = b64(hash);
        const std::string all = withoutNotepad(flags);
        parameters["ModeFlags"] = all;
        // Signing comes after the last change to the map, because the signature covers the
        // parameters as they are at this moment. A value changed later would no longer match it.
        signAsBank();
        // The PIN typed is the one in the options passed in, so a test that has changed the card's
        // PIN must pass options holding the new one.
        return run(kEbics, "", all, typing({options.pin}));
    }

    // The card's key 0 as a PEM file.
    std::string keyPem(const Image::Card& made)
    {
        // The key is read from the applet at the time of the call. After a run that generates a
        // new pair this has to be called again, as a file made earlier would hold the old key.
        const SecurityApi::RsaPublicKey key(
            arrayOf(CardSim::DbSignApplet::modulusOf(made.applet->key(0))),
            arrayOf(CardSim::DbSignApplet::exponentOf(made.applet->key(0))));
        const std::string path = (dir.path() / "card.pem").string();
        ZsTest::writeTestFile(path, ZsTest::publicKeyPemOf(key));
        return path;
    }
    bool verifies(const std::string& pem, const std::vector<std::string>& arguments,
                  const std::string& input, const std::string& signature)
    {
        // Unlike the signature, which openssl reads from a file, the signed text is handed over as
        // the program's input.
        const std::string signatureFile = (dir.path() / "signature.bin").string();
        ZsTest::writeTestFile(signatureFile, signature);
        std::vector<std::string> all = arguments;
        // The caller's arguments stay in front because openssl expects its subcommand, here
        // "dgst", before the options.
        for (const std::string& a :
             {std::string("-verify"), pem, std::string("-signature"), signatureFile}) {
            all.push_back(a);
        }
        // openssl ends with exit code 0 when the signature matches; a mismatch and a failure of
        // the program itself both give false.
        return ZsTest::runOpenssl(all, input).exitCode == 0;
    }
    // Looks for the PIN and PUK as plain text. Another form, such as the hex of a PIN block, has
    // to be checked by the test itself.
    void expectNoSecretTraced(const Image::Options& options)
    {
        for (const std::string& secret : {options.pin, options.puk}) {
            EXPECT_EQ(trace().find(secret), std::string::npos) << secret;
        }
    }
};

TEST_F(DbSignHostTest, InfoPostsTheDbSignCard)
{
    const Image::Options options;
    front.insert(0, Image::make(options).card);
    // No entry is scripted and signAsBank() is not called: info has to succeed without a PIN and
    // without a bank signature.
    const CardRunEnd end = run(kEbics, "info", "", typing({}));
    ASSERT_TRUE(end.posted) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    EXPECT_EQ(end.result.at("CardType"), "DBSIGN");
    EXPECT_EQ(end.result.at("SecurityMethod"), "X001/A006");
    EXPECT_EQ(end.result.at("CID"), hexOf(Image::mediumId(options)));
    EXPECT_EQ(end.result.at("IsInitialCardPIN"), "false");
}

// The card's default X001/A006 and the other methods: without
// "CreateA00xSignature" the authentication version signs the hash value
// given, with it the digital one (A006: PSS over the SHA-256 of the hash
// value; A005 PKCS #1; A004 ISO/IEC 9796-2). The login signs X001 and X002.
// OpenSSL verifies each with the card's key.
TEST_F(DbSignHostTest, EachMethodSignsWhatOpensslVerifies)
{
    const Image::Options options;
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    const std::string pem = keyPem(made);
    struct Case {
        const char* method;
        const char* flags;
        // The hash that turns "order data" into the page's hash value: 20 bytes with SHA-1 or
        // RIPEMD-160, 32 bytes with SHA-256.
        const EVP_MD* md;
        // Chooses how the signature is checked below; both "pss" and "pkcs1" end in the last
        // branch.
        const char* check;
    };
    const Case cases[] = {
        {"", "", EVP_sha1(), "x001"},
        {"", "CreateA00xSignature", EVP_sha256(), "pss"},
        {"X002/A005", "", EVP_sha256(), "pkcs1"},
        {"X002/A005", "CreateA00xSignature", EVP_sha256(), "pkcs1"},
        {"X001/A004", "CreateA00xSignature", EVP_ripemd160(), "iso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.flags);
        const std::string hash = digest(c.md, "order data");
        const CardRunEnd end = signHash(c.method, hash, c.flags, options);
        ASSERT_TRUE(end.posted) << trace();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        const std::string signature = unb64(end.result.at("SignatureValue"));
        const std::string check = c.check;
        if (check == "x001") {
            const std::string signatureFile = (dir.path() / "x001.bin").string();
            ZsTest::writeTestFile(signatureFile, signature);
            // pkeyutl takes the finished hash as its input, not the message, and digest:sha1 makes
            // it expect the SHA-1 identifier in the PKCS #1 block.
            EXPECT_EQ(ZsTest::runOpenssl({"pkeyutl", "-verify", "-pubin", "-inkey", pem, "-sigfile",
                                          signatureFile, "-pkeyopt", "digest:sha1"},
                                         hash)
                          .exitCode,
                      0);
        } else if (check == "iso") {
            // Without padding handling openssl returns the raw block of the RSA operation, so its
            // layout can be checked byte by byte.
            const std::string recovered =
                ZsTest::opensslOutput({"pkeyutl", "-verifyrecover", "-pubin", "-inkey", pem,
                                       "-pkeyopt", "rsa_padding_mode:none"},
                                      signature);
            // This must stop the test on failure, since substr() below throws if the block is
            // shorter than its start position.
            ASSERT_EQ(recovered.size(), 256u);
            // In the 256-byte block the 20 bytes of the hash lie at offsets 235 to 254, followed
            // by the trailer byte 0xBC at 255.
            EXPECT_EQ(recovered.substr(256 - 21, 20), hash);
            EXPECT_EQ(static_cast<uint8_t>(recovered.back()), 0xBC);
        } else {
            // The card hashes the given value once more for PSS, so OpenSSL gets the digest of the
            // hash there; for PKCS #1 it gets the hash itself.
            EXPECT_TRUE(opensslVerifies(pem, check == "pss" ? digest(EVP_sha256(), hash) : hash,
                                        signature, check == "pss", dir.path()));
        }
    }

    for (const std::string method : {"X001/A006", "X002/A005"}) {
        SCOPED_TRACE(method);
        // The hash value of the last case is still in the map; a login signs a text built around
        // "SigFragment" instead.
        parameters.erase("SigHashValue");
        parameters["SecurityMethod"] = method;
        parameters["SigFragment"] = b64(std::string("challenge 8812"));
        const CardRunEnd end = run(kEbics, "login", withoutNotepad(""), typing({options.pin}));
        parameters.erase("SigFragment");
        ASSERT_TRUE(end.posted) << trace();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        // The fields are joined by colons. The two colons before the challenge enclose the place
        // of the signature id, which stays empty for this card.
        const std::string text =
            "login:280:12345678:USER1:" + end.result.at("CID") + "::challenge 8812";
        // The card counts no signatures: no signature id.
        EXPECT_EQ(end.result.count("SignatureID"), 0u);
        // dgst hashes the text itself, so it gets the whole login text and not a hash as pkeyutl
        // does above.
        EXPECT_TRUE(verifies(pem, {"dgst", method == "X001/A006" ? "-sha1" : "-sha256"}, text,
                             unb64(end.result.at("SignatureValue"))))
            << text;
    }
    // Without "InvalidatePuk" the signing and login runs leave the PUK's three tries untouched.
    EXPECT_EQ(Image::pukTriesLeft(*made.card), 3);
    expectNoSecretTraced(options);
}

TEST_F(DbSignHostTest, InvalidatePukBlocksThePuk)
{
    const Image::Options options;
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    const CardRunEnd end =
        signHash("", digest(EVP_sha256(), "order data"), "InvalidatePuk", options);
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    // The test shares the card object with the reader, so the counter can be read after the run: 3
    // tries at first, 0 now.
    EXPECT_EQ(Image::pukTriesLeft(*made.card), 0);
    EXPECT_NE(trace().find("Considerung ModeFlag 'InvalidatePuk'."), std::string::npos);
    expectNoSecretTraced(options);
}

TEST_F(DbSignHostTest, ChangePinOnPagesThenTheNewPinSigns)
{
    const Image::Options options;
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    // The entries are the old PIN, the new one and its repetition.
    CardRunEnd end =
        run(kEbics, "changepin", "ChangeCardPin", typing({options.pin, "Neu#5678", "Neu#5678"}));
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    // A copy, so that signHash() types the new PIN while the original options still serve the
    // trace check for the old PIN and the PUK.
    Image::Options changed = options;
    changed.pin = "Neu#5678";
    end = signHash("", digest(EVP_sha256(), "order data"), "", changed);
    ASSERT_TRUE(end.posted) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(trace().find("Neu#5678"), std::string::npos);
    expectNoSecretTraced(options);
}

// A card still holding its transport PIN gets the new PIN from the pages
// and a new key pair 0; the run starts again and the new PIN signs.
TEST_F(DbSignHostTest, ATransportPinCardGetsANewPinAndANewKeyPair)
{
    settings.writeMachineFile(rootSetting() + "DbSignTransportPinSource=0,1,2,3:Zatr\n");
    Image::Options options;
    options.transport = true;
    options.pin = "5642";
    const Image::Card made = Image::make(options);
    front.insert(0, made.card);
    // Kept from before the run, to show afterwards that key 0 was really replaced.
    const CardSim::DbSignApplet::Key before = made.applet->key(0);
    parameters["SecurityMethod"] = "X001/A006";
    parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
    parameters["ModeFlags"] = withoutNotepad("CreateA00xSignature");
    signAsBank();
    // The transport PIN is not among the entries. The new PIN is typed twice to set it and a third
    // time to sign after the restart, which is why signHash() with its single entry does not fit
    // here.
    const CardRunEnd end = run(kEbics, "", withoutNotepad("CreateA00xSignature"),
                               typing({"Neu#5678", "Neu#5678", "Neu#5678"}));
    ASSERT_TRUE(end.posted) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(made.applet->generationCount(), 1u);
    EXPECT_NE(made.applet->key(0), before);
    EXPECT_FALSE(made.card->isTransport(Image::kPinReference));
    // keyPem() runs after the signing and so reads the new key. The inner SHA-256 is the page's
    // hash value, the outer one the digest under PSS.
    EXPECT_TRUE(opensslVerifies(keyPem(made),
                                digest(EVP_sha256(), digest(EVP_sha256(), "order data")),
                                unb64(end.result.at("SignatureValue")), true, dir.path()));
    // The first string is the transport PIN "5642" as ASCII in hex, 35 36 34 32, filled up with
    // zero bytes to eight.
    for (const std::string& secret :
         {std::string("3536343200000000"), std::string("Zatr"), std::string("Neu#5678")}) {
        EXPECT_EQ(trace().find(secret), std::string::npos) << secret;
    }
}

class DbSignSecoderHostTest : public DbSignHostTest {
protected:
    // Adds the reader named "tunnel", into which the test inserts the card instead of reader 0.
    DbSignSecoderHostTest() : DbSignHostTest({"tunnel"}) {}
};

TEST_F(DbSignSecoderHostTest, InvalidatePukLeavesThePukInASecoder)
{
    const Image::Options options;
    const Image::Card made = Image::make(options);
    front.insertInto("tunnel", made.card);
    const CardRunEnd end = run(kEbics, "info", "InvalidatePuk", typing({}));
    ASSERT_TRUE(end.posted) << trace();
    EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    // The flag is ignored on this reader, yet the run still ends with code 0 and the PUK keeps its
    // three tries.
    EXPECT_EQ(Image::pukTriesLeft(*made.card), 3);
    EXPECT_NE(trace().find("Ignoring ModeFlag 'InvalidatePuk', because CardReader will block "
                           "Class1-Verify-Commands."),
              std::string::npos);
}

} // namespace
