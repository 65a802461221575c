// The chip-card sign and login modes through the shipped host on simulated
// SECCOS cards behind a private pcscd; OpenSSL checks what the card signed.
#include "InitNotepad.h"
#include "SigningCardRun.h"

#include "support/OpensslCli.h"
#include "support/RsaKeyMaker.h"

#include <openssl/evp.h>

using namespace SigningCardRuns;
namespace Image = ZsTest::SeccosImage;

namespace {

// The bank's signing key: number 3, version 1.
const ZsTest::TestRsaKey& bankKey()
{
    // The PEM that signs the page, the modulus and exponent on the page and the key hash in the
    // card's notepad are all taken from here, so the key can be changed in this one place.
    return ZsTest::rsaTestKey(1024);
}

// One line per page, message, status and field, for the text of a failed assertion. The field is
// empty on a page without a visible edit box.
std::string shownPages(const CardRunEnd& end)
{
    std::string shown;
    for (const Page& page : end.pages) {
        shown += page.message + " | " + page.status + " | " + page.field + "\n";
    }
    return shown;
}

// Holds the page parameters of a valid bank order. A test changes the parameters first, calls
// signAsBank() last and then run(), because the bank's signature covers the parameters as they are
// at that moment.
class SignCardHostTest : public CardHostTest {
protected:
    explicit SignCardHostTest(const std::vector<std::string>& driverProfiles = {})
        : CardHostTest(driverProfiles)
    {
        for (const auto& [name, value] : bankPage(kEbics, "")) {
            // run() sets the type itself, so the same parameters can serve the EBICS, HBCI and
            // Secoder runs.
            if (name != "Type") {
                parameters[name] = value;
            }
        }
        bankPem = writePrivateKeyPem(dir.path() / "bank.pem", bankKey());
        parameters["BankSignKeyModulus"] = b64(bankKey().publicKey.getModulus());
        parameters["BankSignKeyExponent"] = b64(bankKey().publicKey.getExponent());
        parameters["BankSignKeyNumber"] = "3";
        parameters["BankSignKeyVersion"] = "1";
        parameters["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
    }

    // The card has one notepad entry in record 1, with the hash of the same bank key the page
    // carries. An empty user id gives an entry without a user block. The image is built from the
    // returned options later, so a test can still change them before Image::make.
    Image::Options card(uint8_t generation, const std::string& userId = "USER1")
    {
        Image::Options options;
        options.generation = generation;
        options.notepadContent = {{1, bankEntry(userId, bankKeyHash(bankKey()))}};
        return options;
    }

    // The bank's signature over the page as it stands: X002 for EBICS, PSS
    // for RDH-9 and PKCS#1 v1.5 with SHA-1 for RDH-5.
    void signAsBank(const std::string& kind = "X002")
    {
        // Taken from the parameters now: a parameter changed after this call is not reflected in
        // the signature, so every change needs a new call before the next run.
        const std::string text = signedParameterText(parameters);
        std::string signature;
        if (kind == "RDH9") {
            // pkeyutl signs the digest it is handed and does not hash it. The message here is
            // itself the SHA-256 of the text, hence the double hash; the salt is as long as the
            // SHA-256 digest, 32 bytes.
            signature = ZsTest::opensslOutput({"pkeyutl", "-sign", "-inkey", bankPem, "-pkeyopt",
                                               "digest:sha256", "-pkeyopt", "rsa_padding_mode:pss",
                                               "-pkeyopt", "rsa_pss_saltlen:32"},
                                              digest(EVP_sha256(), digest(EVP_sha256(), text)));
        } else if (kind == "RDH5") {
            // Without a padding option pkeyutl uses PKCS#1 v1.5 for an RSA key, and the digest
            // option makes it wrap the 20 bytes in a SHA-1 DigestInfo.
            signature = ZsTest::opensslOutput(
                {"pkeyutl", "-sign", "-inkey", bankPem, "-pkeyopt", "digest:sha1"},
                digest(EVP_sha1(), text));
        } else {
            // Any kind other than "RDH9" and "RDH5" ends up here, a misspelt one too.
            signature = x002Signature(bankPem, text);
        }
        parameters["BankSignature"] = b64(signature);
    }

    // Takes the digest that was signed, not the message, so a caller whose method hashes once more
    // has to do that first. Each call writes user.pem again with the key it is given.
    bool verifies(const ZsTest::TestRsaKey& key, const std::string& hash,
                  const std::string& signature, bool pss)
    {
        return opensslVerifies(writePublicKeyPem(dir.path() / "user.pem", key), hash, signature,
                               pss, dir.path());
    }

    // Path of the bank's private key file in the test's directory, handed to openssl as the key to
    // sign with.
    std::string bankPem;
};

// Each chip-card type and method signs a hash value on the card's own key;
// OpenSSL verifies the posted signature.
TEST_F(SignCardHostTest, EachMethodSignsAHashValueThatOpensslVerifies)
{
    struct Case {
        const char* type;
        uint8_t generation;
        const char* method;
        const char* flags;
        const char* bankSignature;
        // "pkcs1", "pss" (over the hash of the hash value), "pss-direct" (over
        // the hash value itself), "sha1"
        const char* check;
    };
    // With RDH9 the flag changes both key and input: without it the authentication key signs the
    // SHA-256 of the posted hash value, with it the digital-signature key signs the hash value
    // itself. The X002/A006 row also uses the digital-signature key but hashes again.
    const Case cases[] = {
        {"ebics", 6, "X002/A005", "", "X002", "pkcs1"},
        {"ebics", 6, "X002/A006", "CreateDigitalSignature", "X002", "pss"},
        {"hbci", 6, "RDH9", "", "RDH9", "pss"},
        {"hbci", 6, "RDH9", "CreateDigitalSignature", "RDH9", "pss-direct"},
        {"hbci", 5, "RDH5", "", "RDH5", "sha1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.flags);
        const bool ebics = std::string(c.type) == "ebics";
        const Image::Options options = card(c.generation);
        front.insert(0, Image::make(options));
        // RDH5 gets a 20-byte SHA-1 value, the other rows a 32-byte SHA-256 value.
        const std::string hash = ebics || std::string(c.check) != "sha1"
                                     ? digest(EVP_sha256(), "order data")
                                     : digest(EVP_sha1(), "order data");
        parameters["SecurityMethod"] = c.method;
        parameters["SigHashValue"] = b64(hash);
        // signAsBank() reads the flags from the parameters, while run() writes its own argument
        // into a copy of them. Both get the same value, so that the signed page is the page that
        // is sent.
        parameters["ModeFlags"] = c.flags;
        signAsBank(c.bankSignature);
        const bool digital = std::string(c.flags) == "CreateDigitalSignature";
        // The PINs are typed in the order of the list, the card PIN before the signature PIN. A
        // further page with a field would find the list empty and end the run without a post.
        const CardRunEnd end =
            run(ebics ? kEbics : kHbci, "", c.flags,
                typing(digital ? std::vector<std::string>{options.cardPin, options.signaturePin}
                               : std::vector<std::string>{options.cardPin}));
        // Taken out before the assertions, so that the slot is free for the next row's card.
        front.remove(0);
        ASSERT_TRUE(end.posted) << shownPages(end) << trace();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        const Image::Keys keys = Image::keys(options);
        const ZsTest::TestRsaKey& key = digital ? *keys.ds : *keys.aut;
        const std::string signature = unb64(end.result.at("SignatureValue"));
        const std::string check = c.check;
        if (check == "sha1") {
            // Verifyrecover gives back the DigestInfo without the padding: 35 bytes for SHA-1, of
            // which the first 15 are the ASN.1 header. What is left from offset 15 is the 20-byte
            // hash to compare.
            EXPECT_EQ(ZsTest::opensslOutput({"pkeyutl", "-verifyrecover", "-pubin", "-inkey",
                                             writePublicKeyPem(dir.path() / "k.pem", key)},
                                            signature)
                          .substr(15),
                      hash);
        } else {
            // "pss" checks against the hash of the hash value, "pss-direct" and "pkcs1" against
            // the hash value itself; "pkcs1" alone turns PSS off.
            EXPECT_TRUE(verifies(key, check == "pss" ? digest(EVP_sha256(), hash) : hash, signature,
                                 check != "pkcs1"));
        }
        // The signature PIN was asked on its own page.
        if (digital) {
            // Pages with a visible edit box are counted: one for the card PIN and one for the
            // signature PIN make two. Status pages have no field and do not count.
            size_t pinPages = 0;
            for (const Page& page : end.pages) {
                pinPages += page.field.empty() ? 0 : 1;
            }
            EXPECT_EQ(pinPages, 2u) << shownPages(end);
        }
        for (const std::string& pin : {options.cardPin, options.signaturePin}) {
            EXPECT_EQ(trace().find(pin), std::string::npos);
        }
        // Twelve characters from the middle of the card's identifier, index 6 to 17, must not be
        // in the trace either. The posted result does carry the identifier in full.
        const std::string cid = end.result.at("CID");
        EXPECT_EQ(trace().find(cid.substr(6, 12)), std::string::npos);
    }
}

// Keeps empty parts, so a missing signature would show up in the count: "a,,b" gives three parts,
// and an empty text gives one empty part.
std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin <= text.size()) {
        // Without a further comma find() returns npos, which min() cuts down to the end of the
        // text. The next begin is then size + 1 and ends the loop. For "a,b" the parts start at 0
        // and 2, and begin 4 is past size 3.
        const size_t comma = std::min(text.find(',', begin), text.size());
        parts.push_back(text.substr(begin, comma - begin));
        begin = comma + 1;
    }
    return parts;
}

// A list of three hash values gives three signatures in their order; a
// template with a hash fragment signs the filled template.
TEST_F(SignCardHostTest, AHashListAndATemplateWithFragmentAreSignedByTheCard)
{
    const Image::Options options = card(6);
    front.insert(0, Image::make(options));
    parameters["SecurityMethod"] = "X002/A005";
    std::vector<std::string> hashes;
    std::string list;
    for (const char* order : {"first", "second", "third"}) {
        hashes.push_back(digest(EVP_sha256(), order));
        // Base64 has no comma in its alphabet, so the comma can separate the values.
        list += (list.empty() ? "" : ",") + b64(hashes.back());
    }
    parameters["SigHashValueList"] = list;
    signAsBank();
    // One PIN entry has to do for all three signatures: a second PIN page would find nothing left
    // to type, and the run would end without a post.
    CardRunEnd end = run(kEbics, "", "", typing({options.cardPin}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    const std::vector<std::string> signatures = splitAtCommas(end.result.at("SignatureValueList"));
    ASSERT_EQ(signatures.size(), 3u) << end.result.at("SignatureValueList");
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(verifies(*Image::keys(options).aut, hashes[i], unb64(signatures[i]), false))
            << i;
    }

    // The list has to go, so that the second run signs the template. The card stays in the reader,
    // but the new host process asks for the PIN again.
    parameters.erase("SigHashValueList");
    parameters["HashFragment"] = b64(std::string("order of ${UserID}"));
    parameters["SigFragment"] = b64(std::string("signed:${HashFragment}|${Base64HashValue}"));
    signAsBank();
    end = run(kEbics, "", "", typing({options.cardPin}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
    // The fragment is filled first, giving "order of USER1", and then hashed. This hash is what
    // comes back as HashValue; the signature is over the larger text below, which holds both the
    // filled fragment and the hash in Base64.
    const std::string fragmentHash = digest(EVP_sha256(), "order of USER1");
    EXPECT_EQ(unb64(end.result.at("HashValue")), fragmentHash);
    const std::string text = "signed:order of USER1|" + b64(fragmentHash);
    EXPECT_TRUE(verifies(*Image::keys(options).aut, digest(EVP_sha256(), text),
                         unb64(end.result.at("SignatureValue")), false));
}

// The login signs the login text with the card's authentication key and
// checks no bank signature.
TEST_F(SignCardHostTest, LoginPostsASignatureOverTheLoginText)
{
    // signAsBank() is left out on purpose here: the run has to end with return code 0 without it.
    const Image::Options options = card(6);
    front.insert(0, Image::make(options));
    parameters["SecurityMethod"] = "X002/A005";
    parameters["SigFragment"] = b64(std::string("challenge 8812"));
    const CardRunEnd end = run(kEbics, "login", "", typing({options.cardPin}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    // The expected text joins the mode, the account's country and bank code, the user id, the two
    // identifiers and the filled template with colons. The identifiers are read from the posted
    // result, as the test does not know them beforehand.
    const std::string text = "login:280:12345678:USER1:" + end.result.at("CID") + ":" +
                             end.result.at("SignatureID") + ":challenge 8812";
    EXPECT_TRUE(verifies(*Image::keys(options).aut, digest(EVP_sha256(), text),
                         unb64(end.result.at("SignatureValue")), false))
        << text;
    EXPECT_EQ(trace().find(options.cardPin), std::string::npos);
}

} // namespace

namespace {

// Each profile given to the base class names a reader, and the tests use the same name to insert a
// card into it and to script its keypad.
class KeypadSignCardHostTest : public SignCardHostTest {
protected:
    KeypadSignCardHostTest() : SignCardHostTest({"startfinish", "tunnel"}) {}
};

// A keypad reader and a Secoder take the card PIN once: no page asks for
// it, the status asks for it on the reader and goes back afterwards, and
// the card reads its notepad and signs.
TEST_F(KeypadSignCardHostTest, TheReaderTakesTheCardPinOnceAndTheCardSigns)
{
    const std::pair<const char*, const char*> readers[] = {{"startfinish", "2"}, {"tunnel", "3"}};
    for (const auto& [profile, readerClass] : readers) {
        SCOPED_TRACE(profile);
        // A keypad types digits only.
        Image::Options options = card(6);
        // Has to be set before Image::make, so that the card is made with the PIN the keypad is
        // going to type.
        options.cardPin = "80604020";
        front.insertInto(profile, Image::make(options));
        front.driverReader(profile).scriptKeypad({options.cardPin, "", 0});
        parameters["SecurityMethod"] = "X002/A005";
        const std::string hash = digest(EVP_sha256(), "order data");
        parameters["SigHashValue"] = b64(hash);
        signAsBank();
        // With nothing to type, a page that asked for the PIN in a field would end the run
        // unposted, so the first assertion below already shows that the keypad supplied it.
        const CardRunEnd end = run(kEbics, "", "", typing({}));
        front.removeFrom(profile);
        ASSERT_TRUE(end.posted) << shownPages(end) << trace();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        EXPECT_EQ(end.result.at("CardReaderClass"), readerClass);
        EXPECT_TRUE(verifies(*Image::keys(options).aut, hash,
                             unb64(end.result.at("SignatureValue")), false));
        size_t prompts = 0;
        for (size_t i = 0; i < end.pages.size(); ++i) {
            EXPECT_TRUE(end.pages[i].field.empty()) << end.pages[i].message;
            if (end.pages[i].status == "Please enter Card PIN at card reader / Secoder.") {
                ++prompts;
                // The prompt must not be the last page: a later one has to replace its status. The
                // assertion also guards the access to the page after it.
                ASSERT_LT(i + 1, end.pages.size());
                EXPECT_NE(end.pages[i + 1].status, end.pages[i].status);
            }
        }
        EXPECT_EQ(prompts, 1u) << shownPages(end);
        EXPECT_EQ(front.driverReader(profile).keypadCommands().size(), 1u);
        EXPECT_EQ(trace().find(options.cardPin), std::string::npos);
    }
}

} // namespace

namespace {

// Starts with a SECCOS 6 card in the "tunnel" reader and an RDH9 order. A test that changes the
// options afterwards must take the card out and insert a newly made one, since the inserted card
// was made from the old options.
class SecoderSignCardHostTest : public SignCardHostTest {
protected:
    SecoderSignCardHostTest() : SignCardHostTest({"tunnel"})
    {
        options = card(6);
        options.cardPin = "80604020";
        options.acFormat2 = true;
        parameters["SecurityMethod"] = "RDH9";
        parameters["SigHashValue"] = b64(hash);
        // A text of its own for the Secoder, apart from the TransactionDescription that the base
        // class sets for the pages.
        parameters["SecoderTransactionDescription"] = b64(std::string("Betrag 12,50\nKonto 1234"));
        front.insertInto("tunnel", Image::make(options));
    }

    // Copies the texts out while the model is open to the callback. They add up over the runs on
    // the same reader, so a test compares the count before and after its run.
    std::vector<std::string> secoderDisplays()
    {
        std::vector<std::string> shown;
        front.driverReader("tunnel").withSecoder([&](SecoderSim::SecoderModel& model) {
            for (const SecoderSim::Bytes& data : model.visualisations()) {
                shown.emplace_back(data.begin(), data.end());
            }
        });
        return shown;
    }

    Image::Options options;
    // Initialized before the constructor body runs, which already puts it into the parameters.
    const std::string hash = digest(EVP_sha256(), "order data");
};

// Version 1: the Secoder's TAN application confirms the description and
// gives its cryptogram; then the card signs as on any reader.
TEST_F(SecoderSignCardHostTest, VersionOnePostsTheTanFieldsAndThenTheCardSigns)
{
    parameters["SecoderVersions"] = "1";
    signAsBank("RDH9");
    front.driverReader("tunnel").scriptKeypad({options.cardPin, "", 0});
    const CardRunEnd end = run(kSecoder, "", "", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(end.result.at("CardReaderClass"), "S");
    EXPECT_EQ(end.result.at("SecoderVersion"), "1");
    EXPECT_FALSE(end.result.at("SecoderTanAtc").empty());
    EXPECT_FALSE(unb64(end.result.at("SecoderTanAc")).empty());
    // Asked with count(), as at() would throw for a field that was not posted.
    EXPECT_EQ(end.result.count("Secoder2Signature"), 0u);
    // RDH9 without the digital-signature flag: the card's authentication key signs with PSS over
    // the SHA-256 of the posted hash value.
    EXPECT_TRUE(verifies(*Image::keys(options).aut, digest(EVP_sha256(), hash),
                         unb64(end.result.at("SignatureValue")), true));
    for (const Page& page : end.pages) {
        EXPECT_TRUE(page.field.empty()) << page.message;
    }
    EXPECT_EQ(trace().find(options.cardPin), std::string::npos);
}

// Version 2: the Secoder's authentication application shows the
// description and signs what the card's hash finishes behind it; the card
// makes no signature of its own. The visual acknowledgement signs the
// Secoder's placeholder followed by the same digest.
TEST_F(SecoderSignCardHostTest, VersionTwoSignsOnTheSecoderWithoutACardSignature)
{
    // Twenty characters. With the 20-byte SHA-1 digest the acknowledgement covers 40 bytes, with
    // the 32-byte SHA-256 digest 52.
    static const std::string placeholder = "SECODERSECODERSECODE";
    struct Case {
        const char* method;
        uint8_t generation;
        const EVP_MD* (*hash)();
        size_t digestLength;
    };
    // RDH-5 on a SECCOS 5 card: PKCS#1 with SHA-1; RDH-9 on a SECCOS 6
    // card: PSS with SHA-256, over the digest as the message hash.
    const Case cases[] = {{"RDH5", 5, EVP_sha1, 20}, {"RDH9", 6, EVP_sha256, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        options.generation = c.generation;
        // The fixture's card was made as generation 6, so each row replaces it with one of its own
        // generation.
        front.removeFrom("tunnel");
        front.insertInto("tunnel", Image::make(options));
        parameters["SecurityMethod"] = c.method;
        parameters["SigHashValue"] = b64(digest(c.hash(), "order data"));
        parameters["SecoderVersions"] = "2";
        signAsBank(c.method);
        // The reader stays the same over both rows and keeps its displays and keypad commands, so
        // the checks below look for one more of each instead of a fixed total.
        const size_t displaysBefore = secoderDisplays().size();
        const size_t keypadBefore = front.driverReader("tunnel").keypadCommands().size();
        front.driverReader("tunnel").scriptKeypad({options.cardPin, "", 0});
        const CardRunEnd end = run(kSecoder, "", "", typing({}));
        ASSERT_TRUE(end.posted) << shownPages(end) << trace();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        EXPECT_EQ(end.result.at("SecoderVersion"), "2");
        EXPECT_EQ(end.result.count("SignatureValue"), 0u);
        SecoderSim::Bytes lastDigest;
        front.driverReader("tunnel").withSecoder([&](SecoderSim::SecoderModel& model) {
            // Without a digest this gives an empty value, which the length check below reports as
            // a failure.
            lastDigest = model.lastDigest().value_or(SecoderSim::Bytes());
        });
        ASSERT_EQ(lastDigest.size(), c.digestLength);
        const std::string signedDigest(lastDigest.begin(), lastDigest.end());
        const std::string signature = unb64(end.result.at("Secoder2Signature"));
        const std::string visualAck = unb64(end.result.at("Secoder2VisualAckSignature"));
        const ZsTest::TestRsaKey& aut = *Image::keys(options).aut;
        if (c.generation == 5) {
            const std::string pem = writePublicKeyPem(dir.path() / "k.pem", aut);
            // The signature holds a SHA-1 DigestInfo, whose 15-byte header is cut off before the
            // comparison. The acknowledgement below is compared whole, since it holds the
            // placeholder and the digest without such a header.
            EXPECT_EQ(ZsTest::opensslOutput({"pkeyutl", "-verifyrecover", "-pubin", "-inkey", pem},
                                            signature)
                          .substr(15),
                      signedDigest);
            EXPECT_EQ(ZsTest::opensslOutput({"pkeyutl", "-verifyrecover", "-pubin", "-inkey", pem},
                                            visualAck),
                      placeholder + signedDigest);
        } else {
            // The digest the Secoder finished is itself the message hash for PSS and is not hashed
            // again. For the acknowledgement, placeholder and digest are hashed together first.
            EXPECT_TRUE(verifies(aut, signedDigest, signature, true));
            EXPECT_TRUE(
                verifies(aut, digest(EVP_sha256(), placeholder + signedDigest), visualAck, true));
        }
        EXPECT_EQ(secoderDisplays().size(), displaysBefore + 1);
        for (const Page& page : end.pages) {
            EXPECT_TRUE(page.field.empty()) << page.message;
        }
        EXPECT_EQ(front.driverReader("tunnel").keypadCommands().size(), keypadBefore + 1);
        EXPECT_EQ(trace().find(options.cardPin), std::string::npos);
    }
}

} // namespace

namespace {

// "HideTransactionDescriptionForSecoder" on a run that asks for a Secoder
// ("MinimalCardReaderClass" "S"): no page shows the transaction
// description, the Secoder's confirmation page included; without the flag
// every page shows it.
TEST_F(SecoderSignCardHostTest, HidingTheDescriptionForTheSecoderLeavesEveryPageWithoutIt)
{
    parameters["SecoderVersions"] = "1";
    parameters["MinimalCardReaderClass"] = "S";
    const std::string description = "Transfer 10.00 EUR";
    // The second pass is the counter-check: it shows that the description does reach the pages in
    // the same setup when the flag is absent.
    for (const bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hidden" : "shown");
        const std::string flags = hide ? "HideTransactionDescriptionForSecoder" : "";
        parameters["ModeFlags"] = flags;
        signAsBank("RDH9");
        front.driverReader("tunnel").scriptKeypad({options.cardPin, "", 0});
        const CardRunEnd end = run(kSecoder, "", flags, typing({}));
        ASSERT_TRUE(end.posted) << shownPages(end) << trace();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        EXPECT_EQ(end.result.at("SecoderVersion"), "1");
        bool confirmationPage = false;
        for (const Page& page : end.pages) {
            confirmationPage = confirmationPage || page.status.find("Secoder") != std::string::npos;
            if (hide) {
                EXPECT_EQ(page.message.find(description), std::string::npos)
                    << page.message << " | " << page.status;
            } else {
                EXPECT_NE(page.message.find(description), std::string::npos)
                    << page.message << " | " << page.status;
            }
        }
        EXPECT_TRUE(confirmationPage) << shownPages(end);
    }
}

// Version 2 with "CreateDigitalSignature": the Secoder's signature
// application signs with the card's digital-signature key once the reader
// has taken the signature PIN after the card PIN; the card makes no
// signature of its own.
TEST_F(SecoderSignCardHostTest, VersionTwoDigitalSignatureSignsWithTheSignatureApplication)
{
    parameters["SecoderVersions"] = "2";
    parameters["ModeFlags"] = "CreateDigitalSignature";
    signAsBank("RDH9");
    const size_t commandsBefore = front.driverReader("tunnel").keypadCommands().size();
    // Two keypad entries are queued in the order the reader asks for them, first the card PIN,
    // then the signature PIN.
    front.driverReader("tunnel").scriptKeypad({options.cardPin, "", 0});
    front.driverReader("tunnel").scriptKeypad({options.signaturePin, "", 0});
    const CardRunEnd end = run(kSecoder, "", "CreateDigitalSignature", typing({}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_EQ(end.result.at("SecoderVersion"), "2");
    EXPECT_EQ(end.result.count("SignatureValue"), 0u);
    SecoderSim::Bytes lastDigest;
    bool sigSelected = false;
    front.driverReader("tunnel").withSecoder([&](SecoderSim::SecoderModel& model) {
        lastDigest = model.lastDigest().value_or(SecoderSim::Bytes());
        // Searches the raw bytes of the commands the Secoder received for the name "sig", which
        // shows that the signature application was addressed.
        for (const SecoderSim::Bytes& command : model.commands()) {
            sigSelected = sigSelected || std::string(command.begin(), command.end()).find("sig") !=
                                             std::string::npos;
        }
    });
    EXPECT_TRUE(sigSelected);
    ASSERT_EQ(lastDigest.size(), 32u);
    const std::string signedDigest(lastDigest.begin(), lastDigest.end());
    const Image::Keys keys = Image::keys(options);
    const std::string signature = unb64(end.result.at("Secoder2Signature"));
    // Checking against both keys proves which one signed: the digital-signature key must fit and
    // the authentication key must not.
    EXPECT_TRUE(verifies(*keys.ds, signedDigest, signature, true));
    EXPECT_FALSE(verifies(*keys.aut, signedDigest, signature, true));
    EXPECT_EQ(front.driverReader("tunnel").keypadCommands().size(), commandsBefore + 2);
    for (const Page& page : end.pages) {
        EXPECT_TRUE(page.field.empty()) << page.message;
    }
    for (const std::string& pin : {options.cardPin, options.signaturePin}) {
        EXPECT_EQ(trace().find(pin), std::string::npos);
    }
}

// Only a version-2-only Secoder run without bank signature and transaction
// description leaves the bank data out; any other such run goes through the
// bank signature check.
TEST_F(SecoderSignCardHostTest, OnlyAVersionTwoOnlyRunWithoutBankDataSkipsTheBankSignature)
{
    options.generation = 5;
    front.removeFrom("tunnel");
    front.insertInto("tunnel", Image::make(options));
    parameters["SecurityMethod"] = "RDH5";
    parameters["SigHashValue"] = b64(digest(EVP_sha1(), "order data"));
    parameters["MinimalCardReaderClass"] = "S";
    parameters.erase("TransactionDescription");
    // The first row has version 2 alone and no description, so the check is skipped. The second
    // also offers version 1, and the third brings a description; either one is enough to require
    // the bank's signature.
    const struct {
        const char* versions;
        bool transactionDescription;
        bool skips;
    } cases[] = {{"2", false, true}, {"1,2", false, false}, {"2", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.versions) + (c.transactionDescription ? " with" : ""));
        parameters["SecoderVersions"] = c.versions;
        // No row has a bank signature, so the rows that go through the check have to fail.
        parameters.erase("BankSignature");
        if (c.transactionDescription) {
            parameters["TransactionDescription"] = b64(std::string("Transfer 10.00 EUR"));
        } else {
            parameters.erase("TransactionDescription");
        }
        front.driverReader("tunnel").scriptKeypad({options.cardPin, "", 0});
        const CardRunEnd end = run(kSecoder, "", "", typing({}));
        const std::string skipped = " *** skip bank signature verification";
        // The later rows expect the line to be absent after the first row has caused it, so
        // trace() must give the latest run alone.
        EXPECT_EQ(trace().find(skipped) != std::string::npos, c.skips) << trace();
        if (c.skips) {
            ASSERT_TRUE(end.posted) << shownPages(end);
            EXPECT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
            EXPECT_FALSE(unb64(end.result.at("Secoder2Signature")).empty());
        } else {
            // A refused run may either stop on a page or post an error code. The order matters:
            // without a post the result is empty and at() would throw.
            EXPECT_TRUE(!end.posted || end.result.at("ReturnCode") != "0");
        }
    }
}

} // namespace

namespace {

// A card whose entry has no user id yet asks for one; an empty entry asks
// again, and the accepted id is written to the card before it signs.
TEST_F(SignCardHostTest, AMissingUserIdIsAskedForAndWrittenToTheCard)
{
    const Image::Options options = card(6, "");
    // The pointer is kept so that the test can read the card's record after the run.
    const std::shared_ptr<CardSim::SimulatedCard> simCard = Image::make(options);
    front.insert(0, simCard);
    // Neither the page nor the card's entry supplies a user id now, so the host has to ask for it.
    parameters.erase("UserID");
    parameters["SecurityMethod"] = "X002/A005";
    const std::string hash = digest(EVP_sha256(), "order data");
    parameters["SigHashValue"] = b64(hash);
    signAsBank();
    // Typed in turn: the card PIN, an empty user id and then "USER7". The empty entry still
    // presses the page's first button, so the host receives it and asks again.
    const CardRunEnd end = run(kEbics, "", "", typing({options.cardPin, "", "USER7"}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    EXPECT_TRUE(
        verifies(*Image::keys(options).aut, hash, unb64(end.result.at("SignatureValue")), false));
    std::vector<std::string> userIdPages;
    for (const Page& page : end.pages) {
        // Pages that ask for input and mention the user id; this leaves out the PIN page and the
        // status pages.
        if (!page.field.empty() && page.message.find("User ID") != std::string::npos) {
            userIdPages.push_back(page.message);
        }
    }
    ASSERT_EQ(userIdPages.size(), 2u) << shownPages(end);
    EXPECT_NE(userIdPages[0].find("does not contain a User ID yet"), std::string::npos)
        << userIdPages[0];
    EXPECT_NE(userIdPages[1].find("was wrong"), std::string::npos) << userIdPages[1];
    const CardSim::Bytes entry = simCard->recordContent(Image::kNotepad, 1);
    // The record must hold the element as written: tag C8, length 5, then "USER7".
    EXPECT_NE(std::string(entry.begin(), entry.end()).find(tlv("C8", "USER7")), std::string::npos)
        << hexOf(entry);
    EXPECT_EQ(end.result.at("UserID"), "USER7");
    EXPECT_NE(trace().find("newUserId: USER7"), std::string::npos);
}

} // namespace

namespace {

// "ChangeUserID": after the bank data the page asks for the new user id,
// shows the card's current one, asks again for an empty entry and writes
// the accepted one to the card before it signs.
TEST_F(SignCardHostTest, ChangeUserIdAsksForTheNewIdAndWritesItBeforeSigning)
{
    const Image::Options options = card(6);
    const std::shared_ptr<CardSim::SimulatedCard> simCard = Image::make(options);
    front.insert(0, simCard);
    parameters["SecurityMethod"] = "X002/A005";
    parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
    parameters["ModeFlags"] = "ChangeUserID";
    signAsBank();
    const CardRunEnd end = run(kEbics, "", "ChangeUserID", typing({options.cardPin, "", "USER2"}));
    ASSERT_TRUE(end.posted) << shownPages(end) << trace();
    ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
    std::vector<std::string> userIdPages;
    for (const Page& page : end.pages) {
        if (!page.field.empty() && page.message.find("User ID") != std::string::npos) {
            userIdPages.push_back(page.message);
        }
    }
    ASSERT_EQ(userIdPages.size(), 2u) << shownPages(end);
    EXPECT_NE(userIdPages[0].find("\"USER1\" has to be changed"), std::string::npos)
        << userIdPages[0];
    EXPECT_NE(userIdPages[1].find("was wrong"), std::string::npos) << userIdPages[1];
    // Read from the card itself, where record 1 held "USER1" before the run.
    EXPECT_EQ(InitNotepad::find(InitNotepad::record(*simCard, 1), 0xC8), "USER2");
    EXPECT_TRUE(verifies(*Image::keys(options).aut, digest(EVP_sha256(), "order data"),
                         unb64(end.result.at("SignatureValue")), false));
}

// "ActivateUserKeys" makes the card's inactive user keys active before it
// signs; without the flag they stay inactive.
TEST_F(SignCardHostTest, ActivateUserKeysActivatesInactiveKeysOnlyWithTheFlag)
{
    for (const std::string flags : {"", "ActivateUserKeys"}) {
        SCOPED_TRACE(flags);
        // A new card for each pass, because activating the keys changes the record on the card.
        const Image::Options options = card(6);
        const std::shared_ptr<CardSim::SimulatedCard> simCard = Image::make(options);
        front.insert(0, simCard);
        // The card has to start with the keys marked inactive; otherwise the pass with the flag
        // would prove nothing.
        ASSERT_NE(InitNotepad::keyState(InitNotepad::record(*simCard, 1)) &
                      InitNotepad::kUserKeysNotActive,
                  0);
        parameters["SecurityMethod"] = "X002/A005";
        parameters["SigHashValue"] = b64(digest(EVP_sha256(), "order data"));
        parameters["ModeFlags"] = flags;
        signAsBank();
        const CardRunEnd end = run(kEbics, "", flags, typing({options.cardPin}));
        front.remove(0);
        ASSERT_TRUE(end.posted) << shownPages(end) << trace();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage") << trace();
        // The card has left the reader, but the shared pointer keeps it alive, so its record can
        // still be read.
        const uint8_t state = InitNotepad::keyState(InitNotepad::record(*simCard, 1));
        // The bit must still be set after the pass without the flag and cleared after the pass
        // with it. Both passes have to produce a signature.
        EXPECT_EQ((state & InitNotepad::kUserKeysNotActive) != 0, flags.empty())
            << static_cast<int>(state);
        EXPECT_FALSE(unb64(end.result.at("SignatureValue")).empty());
    }
}

} // namespace
