// The RDH-2 key-change and key-upload modes inside the process, with the
// recording dialog: the start checks that end a run before any page, the
// password page, the key that signs, the bank key that encrypts the
// transport password, and the transport password drawn for the upload. The
// whole runs through the native host, with the files they leave, are in the
// native-service tests.
#include "SoftModes/ChangeKey2SoftMain.h"
#include "SoftModes/UploadKeysSoftMain.h"

#include "Core/PluginMainFactory.h"
#include "Core/Tools.h"
#include "Signing/VerifyProcessor.h"
#include "support/CertificateMaker.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/RsaKeyMaker.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;

namespace {

// Each key file of a ModeRun is written with this password, and the upload test searches the trace
// for it.
const std::string kPassword = "secret.word";
// The fixed middle of the upload password that this deployment sets.
const std::string kUploadPasswordPart =
    "Pkcs12UploadPasswordPart=" + ByteArray(std::string("FixedUploadPart!")).toHexString();

std::string base64Of(const std::string& bytes)
{
    return Tools::base64Encode(bytes);
}

// The deployment's issuer key as the machine-wide settings hold it: Base64
// of the PKCS#1 DER of the key.
std::string issuerKeySetting()
{
    // The key stays with the shared test key; get only borrows it, so it is not freed here.
    EVP_PKEY* key = ZsTest::rsaTestKey(2048).openssl.get();
    unsigned char* der = nullptr;
    // With a null output pointer OpenSSL allocates the buffer itself. The bytes are copied into a
    // string before the buffer goes back through OPENSSL_free.
    const int length = i2d_PrivateKey(key, &der);
    const std::string bytes(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return base64Of(bytes);
}

// PKCS#1 v1.5 decryption with the private half of `key`, as the bank does
// it; empty when it fails.
std::string bankDecrypts(EVP_PKEY* key, const ByteArray& encrypted)
{
    // The deleter frees the context on each of the return paths below.
    const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
        EVP_PKEY_CTX_new(key, nullptr), &EVP_PKEY_CTX_free);
    size_t length = 0;
    // The call with a null output asks for the buffer size. That is an upper bound, not the length
    // of the plain text: 256 for a 2048-bit key.
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_decrypt(ctx.get(), nullptr, &length, encrypted.get(), encrypted.size()) != 1) {
        return {};
    }
    std::string out(length, '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                         encrypted.get(), encrypted.size()) != 1) {
        return {};
    }
    // The second call has set length to the real size, for example 16 for a transport password, so
    // the unused rest of the buffer is cut off.
    out.resize(length);
    return out;
}

// Turns the posted form into a map for lookup by name; if a name came twice, its last value would
// win.
std::map<std::string, std::string> fieldsOf(const std::string& body)
{
    std::map<std::string, std::string> fields;
    for (auto& [name, value] : ZsTest::formFields(body)) {
        fields[name] = value;
    }
    return fields;
}

// One run of a mode over an EBICS RDH-2 key file that the page remembers.
class ModeRun {
public:
    // Order matters: the key file comes first, because its bank key signs; then the default
    // parameters, then the changes over them, and the signature last, because it covers the
    // parameters. A change to an empty string still sets the parameter, to an empty value.
    explicit ModeRun(const std::string& mode,
                     const std::map<std::string, std::string>& changes = {},
                     bool bankKeysInFile = true)
    {
        ZsTest::RdhKeyFileOptions options;
        options.withBankSigningKey = bankKeysInFile;
        options.withBankEncryptionKey = bankKeysInFile;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        options.password = kPassword;
        // Test keys are shared by size: bank keys of the user's size would be
        // the user's own keys.
        options.bankKeyBits = 1536;
        file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
        set("Type", "application/x-quenor-sealkit-ebics-software");
        set("ReturnURL", "https://bank.example/return");
        set("ReturnTarget", "result");
        set("Mode", mode);
        set("SecurityMethod", "X002/A005");
        set("CountryCode", "280");
        set("BankCode", "12345678");
        set("UserID", "USER1");
        set("UserName", Tools::base64Encode("Anna Muster"));
        set("TransactionDescription", Tools::base64Encode("New keys"));
        set("SigHashValue", Tools::base64Encode(std::string(32, '\x11')));
        for (const auto& [name, value] : changes) {
            set(name, value);
        }
        // A test that names BankSignature, even as an empty string, keeps its own value and may
        // sign later with another key.
        if (changes.count("BankSignature") == 0) {
            signAsBank();
        }
    }

    // From the start to the end of the run: the key-file page and the
    // password page.
    void runThrough()
    {
        // Works for runs whose main button is Next. With a sign-button label the button is Sign,
        // and the first press here would fail. A run that ends during the start has no page to
        // press either.
        start();
        ASSERT_TRUE(gui->press(ButtonType::Next));
        gui->typeText(kPassword);
        ASSERT_TRUE(gui->press(ButtonType::Next));
    }

    void set(const std::string& name, const std::string& value) { params->set(name, value); }

    // Signs what the parameters hold at this moment, with the bank key whose public half
    // writeRdhKeyFile put into the file when bankKeysInFile is true. A parameter changed
    // afterwards is no longer covered by the signature.
    void signAsBank()
    {
        const std::string text = VerifyProcessor::buildSignedParameterText(nullptr, params);
        set("BankSignature", Tools::byteArrayToBase64(ZsTest::opensslSign(
                                 *file.bankSigningKey, ByteArray(text), EVP_sha256(), false)));
    }

    // Starts the mode object the factory makes for the parameters.
    void start()
    {
        // The settings are written before the mode object is made, so it finds them from the
        // beginning. machineSettings goes on a line of its own at the end, and a test must fill it
        // before calling start.
        settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\nPkcs12IssuerKey=" +
                                  issuerKeySetting() + "\nPkcs12IssuerName=Zantrel Test CA\n" +
                                  kUploadPasswordPart + "\n" + machineSettings + "\n");
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(640, 480);
        main = createPluginMain(params, logger);
        ASSERT_TRUE(main);
        // Exactly one of the two casts may succeed, so the factory must not give one mode the
        // object of the other.
        const bool changeKey2 = params->get("Mode") == "changekey2";
        EXPECT_EQ(bool(main.cast<ChangeKey2SoftMain>()), changeKey2);
        EXPECT_EQ(bool(main.cast<UploadKeysSoftMain>()), !changeKey2);
        // This makes the key file the remembered one, so the first page offers it and Next is
        // enough to choose it.
        main->setRdhDiskPath(file.path.string());
        main->startPlugin(http.startData(gui, BrowserType::NativeMessaging, ""));
    }

    // The fields posted at the end of the run; empty while it goes on.
    std::map<std::string, std::string> result() const
    {
        // The first post is the one read, where the run has made any; an empty map tells the
        // callers that the run has not ended.
        return http.posts().empty() ? std::map<std::string, std::string>()
                                    : fieldsOf(http.posts()[0].data);
    }

    // The posted fields of a run that must have ended; the page shown last
    // and the trace otherwise.
    std::map<std::string, std::string> ended() const
    {
        // ADD_FAILURE lets the test go on, so the two fields that the callers look up first are
        // returned empty. Without them, at would throw and hide the page text and the trace given
        // here.
        if (http.posts().empty()) {
            ADD_FAILURE() << "still on: " << gui->lastPage().messageText() << "\n"
                          << logger->getTraceText();
            return {{"ReturnCode", ""}, {"ReturnMessage", ""}};
        }
        return result();
    }

    // The settings and the folder are declared before the mode and the dialog, and so outlive them
    // when the run is destroyed.
    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    ZsTest::RdhKeyFile file;
    // Extra lines for the settings file, empty unless a test sets them between construction and
    // start.
    std::string machineSettings;
    HeapObjectPtr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    ZsTest::RecordingHttpServices http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<PluginMain> main;
};

const std::vector<std::string> kModes = {"changekey2", "uploadkeys"};

// One row of the start checks; both modes run through the same rows and must give the same answer.
struct StartCase {
    const char* what;
    std::map<std::string, std::string> changes;
    // Empty: the run goes on to the key-file page.
    std::string returnCode;
    // Compared as a whole, so the wording, the quotes and the case of the inserted value all
    // count.
    std::string returnMessage;
};

} // namespace

TEST(SelfSignedKeysModes, StartChecksEndTheRunBeforeAnyPage)
{
    // Two rows break several rules at once to pin the order of the checks. A wrong DiskType wins
    // over an empty UserName and BankCode, and an empty BankCode wins over the empty UserName. The
    // name and the e-mail are alternatives, so either one alone lets the run go on.
    const std::vector<StartCase> cases = {
        {"a PKCS#12 file, quoted as the page wrote it",
         {{"DiskType", "PKCS12"}},
         "904",
         "Only DiskType='RDH2' is supported, but current value is: 'PKCS12'."},
        {"the medium kind before the other checks",
         {{"DiskType", "pkcs12"}, {"UserName", ""}, {"BankCode", ""}},
         "904",
         "Only DiskType='RDH2' is supported, but current value is: 'pkcs12'."},
        {"no name and no e-mail for the certificates",
         {{"UserName", ""}},
         "901",
         "Missing plugin parameters 'UserName' or 'UserEmail'."},
        {"the required parameters before the name",
         {{"UserName", ""}, {"BankCode", ""}},
         "901",
         "Missing plugin parameter 'BankCode'."},
        {"no bank signature",
         {{"BankSignature", ""}},
         "901",
         "Missing plugin parameter 'BankSignature'."},
        {"the name alone", {}, "", ""},
        {"the e-mail alone",
         {{"UserName", ""}, {"UserEmail", Tools::base64Encode("anna@example.org")}},
         "",
         ""},
        {"an RDH-2 file named as such", {{"DiskType", "RDH2"}}, "", ""},
    };
    for (const std::string& mode : kModes) {
        for (const StartCase& c : cases) {
            SCOPED_TRACE(mode + ": " + c.what);
            // Each of the 16 combinations, two modes with eight rows, gets a run of its own, so no
            // key file or setting is shared between them.
            ModeRun run(mode, c.changes);
            run.start();
            const auto result = run.result();
            if (c.returnCode.empty()) {
                // No post means that the checks passed, and the Browse button shows that the
                // key-file page is up.
                EXPECT_TRUE(result.empty()) << result.at("ReturnMessage");
                EXPECT_TRUE(run.gui->hasButton(ButtonType::Browse));
                continue;
            }
            ASSERT_FALSE(result.empty());
            EXPECT_EQ(result.at("ReturnCode"), c.returnCode);
            EXPECT_EQ(result.at("ReturnMessage"), c.returnMessage);
            EXPECT_FALSE(run.gui->hasButton(ButtonType::Browse));
            // A page without buttons may have been shown, such as a mere status, but none that
            // asks the user for something.
            EXPECT_TRUE(run.gui->pages().empty() || run.gui->lastPage().buttonTypes().empty())
                << run.gui->lastPage().messageText();
        }
    }
}

TEST(SelfSignedKeysModes, ThePasswordPageSignsOnlyWithASignButtonLabel)
{
    for (const std::string& mode : kModes) {
        for (const bool label : {false, true}) {
            SCOPED_TRACE(mode + (label ? " with" : " without") + " a sign-button label");
            // The label reaches the mode as Base64, like the other texts. The map without an entry
            // leaves the parameter unset.
            ModeRun run(
                mode, label ? std::map<std::string, std::string>{{"SignButtonLabel",
                                                                  Tools::base64Encode("Freigeben")}}
                            : std::map<std::string, std::string>{});
            run.start();
            // The label swaps the main button on the key-file page as well as on the password
            // page, so the same type is pressed first and then expected in the first place.
            const ButtonType main = label ? ButtonType::Sign : ButtonType::Next;
            ASSERT_TRUE(run.gui->press(main));
            ASSERT_TRUE(run.gui->lastPage().inputField.has_value());
            EXPECT_EQ(run.gui->lastPage().inputField->name, "Pin");
            EXPECT_EQ(run.gui->lastPage().buttonTypes()[0], main);
            // The run waits for the password here and must not have posted anything.
            EXPECT_TRUE(run.result().empty());
        }
    }
}

TEST(TransportPassword, EveryByteBecomesAPrintableCharacterOtherThanTheBlank)
{
    // The rows agree with this reading: drop the top bit, add 0x20 to a value below 0x20, then
    // move 0x20 up to 0x21 and 0x7F down to 0x7E. So 0x9F becomes 0x1F and then 0x3F, 0xC1 becomes
    // 0x41, and 0x80 goes through 0x00 and 0x20 to 0x21.
    const std::vector<std::pair<unsigned char, unsigned char>> table = {
        {0x00, 0x21}, {0x20, 0x21}, {0x7F, 0x7E}, {0xFF, 0x7E}, {0x01, 0x21},
        {0x1F, 0x3F}, {0x21, 0x21}, {0x41, 0x41}, {0x7E, 0x7E}, {0x80, 0x21},
        {0xA0, 0x21}, {0xC1, 0x41}, {0x9F, 0x3F}, {0xFE, 0x7E},
    };
    for (const auto& [in, out] : table) {
        const ByteArray password = transportPasswordFrom(ByteArray(&in, 1));
        ASSERT_EQ(password.size(), 1u);
        EXPECT_EQ(password.at(0), out) << int(in);
    }
    // All 256 byte values in one array show that the length is kept and that no input outside the
    // table leaves the range.
    ByteArray all(256, 0);
    for (int i = 0; i < 256; ++i) {
        all.at(i) = static_cast<unsigned char>(i);
    }
    const ByteArray password = transportPasswordFrom(all);
    ASSERT_EQ(password.size(), 256u);
    // The result has to carry the sensitive mark itself, as the input here was not marked by the
    // test.
    EXPECT_TRUE(password.isSensitive());
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(password.at(i), 0x21) << i;
        EXPECT_LE(password.at(i), 0x7E) << i;
    }
}

TEST(SelfSignedKeysModes, ChangeKey2SignsWithTheCarriedOverKeyOfTheAdapterAndPostsTheNewKeys)
{
    // The same 32 bytes that ModeRun passes as SigHashValue. They are verified as a finished
    // digest, so the mode must sign them without hashing them again.
    const std::string hash(32, '\x11');
    for (const bool digital : {false, true}) {
        SCOPED_TRACE(digital ? "digital signature" : "authentication signature");
        // The flag chooses between the two user keys. An empty ModeFlags leaves the authentication
        // signature, made with the decryption key pair.
        ModeRun run("changekey2", {{"ModeFlags", digital ? "CreateDigitalSignature" : ""}});
        run.runThrough();
        const auto result = run.ended();
        ASSERT_EQ(result.at("ReturnCode"), "0") << result.at("ReturnMessage");
        // X002 signs with the file's decryption key pair, A005 with its
        // signing key pair; the conversion keeps both as they were.
        const ZsTest::TestRsaKey& key =
            digital ? *run.file.userSigningKey : *run.file.userDecryptionKey;
        EXPECT_TRUE(ZsTest::opensslVerifyDigest(
            key, ByteArray(hash), Tools::base64ToByteArray(result.at("SignatureValue")),
            EVP_sha256()));
        EXPECT_EQ(result.at("UserID"), "USER1");
        EXPECT_FALSE(result.at("CustSysID").empty());
        EXPECT_EQ(result.at("SignatureTimestamp").size(), 19u);
        // Both new moduli are compared with both old ones, so a new key that merely repeats one of
        // the old pair, even in the other role, is noticed.
        for (const char* field : {"NewUserSignKeyModulus", "NewUserDigSignKeyModulus"}) {
            ASSERT_EQ(result.count(field), 1u) << field;
            const ByteArray modulus = Tools::base64ToByteArray(result.at(field));
            EXPECT_NE(modulus, run.file.userSigningKey->publicKey.getModulus()) << field;
            EXPECT_NE(modulus, run.file.userDecryptionKey->publicKey.getModulus()) << field;
        }
    }
}

TEST(SelfSignedKeysModes, UploadKeysEncryptsTheTransportPasswordForTheBankOnly)
{
    ModeRun run("uploadkeys");
    run.runThrough();
    const auto result = run.ended();
    ASSERT_EQ(result.at("ReturnCode"), "0") << result.at("ReturnMessage");
    EXPECT_FALSE(Tools::base64ToByteArray(result.at("Pkcs12UploadFile")).empty());
    // Pkcs12UploadSalt holds the transport password encrypted with the bank key from the file.
    // Only the private half can open it, which the test has because it made the file.
    const std::string transport =
        bankDecrypts(run.file.bankSigningKey->openssl.get(),
                     Tools::base64ToByteArray(result.at("Pkcs12UploadSalt")));
    // A failed decryption gives an empty string, so this check also covers an encryption with some
    // other key.
    ASSERT_EQ(transport.size(), 16u);
    for (const char c : transport) {
        EXPECT_GE(c, 0x21);
        EXPECT_LE(c, 0x7E);
    }
    // Nothing is signed, and no secret reaches the trace.
    EXPECT_EQ(result.count("SignatureValue"), 0u);
    EXPECT_EQ(result.at("UserID"), "USER1");
    // The trace is searched for the decrypted transport password and for the key-file password,
    // both in clear text.
    const std::string trace = run.logger->getTraceText();
    EXPECT_EQ(trace.find(transport), std::string::npos);
    EXPECT_EQ(trace.find(kPassword), std::string::npos);

    // A second run draws another password.
    ModeRun again("uploadkeys");
    // Same parameters and same kind of file, so a password that depended on these inputs alone
    // would come out equal.
    again.runThrough();
    EXPECT_NE(bankDecrypts(again.file.bankSigningKey->openssl.get(),
                           Tools::base64ToByteArray(again.ended().at("Pkcs12UploadSalt"))),
              transport);
}

TEST(SelfSignedKeysModes, WithoutBankDataOnTheMediumTheCheckedCertificateKeyEncrypts)
{
    const ZsTest::TestRsaKey& root = ZsTest::rsaTestKey(2048);
    // Made anew rather than taken from the shared keys: those are shared by size, so the bank
    // would have the same 2048-bit key as the root.
    const std::unique_ptr<ZsTest::TestRsaKey> bank = ZsTest::makeRsaTestKey(2048);
    const ZsTest::NameEntries rootName = {{NID_commonName, "Root"}};
    ZsTest::CertificateTerms authority;
    authority.authority = true;
    // The root certifies itself, with its own key and name on both sides, and carries the
    // authority mark. The run gets it through the machine-wide settings, not through the page's
    // parameters.
    const std::string rootSetting =
        "BankRootCertificate=" +
        Tools::byteArrayToBase64(ZsTest::makeCertificate(root.openssl.get(), rootName,
                                                         root.openssl.get(), rootName, authority));
    // The common name equals the BankCode that ModeRun sets, and the issuer is the root from the
    // settings.
    const std::string bankCertificate = Tools::byteArrayToBase64(ZsTest::makeCertificate(
        bank->openssl.get(), {{NID_commonName, "12345678"}}, root.openssl.get(), rootName));
    // Same key and same name as the certificate above, but signed by itself. The missing link to
    // the root is the one difference, so the refusal cannot come from the name or the signature
    // over the parameters.
    const std::string otherCertificate = Tools::byteArrayToBase64(
        ZsTest::makeCertificate(bank->openssl.get(), {{NID_commonName, "12345678"}},
                                bank->openssl.get(), {{NID_commonName, "12345678"}}));

    struct Case {
        const char* what;
        std::string certificate;
        // Empty: the run succeeds; else the start of the failure's text.
        std::string refusal;
        // The default lets a row leave it out; one row sets it to false to show that the run does
        // not need bank keys in the file.
        bool bankKeysInFile = true;
    };
    const Case cases[] = {
        {"a certificate of the root", bankCertificate, ""},
        {"a certificate of the root, no bank keys in the file", bankCertificate, "", false},
        {"a certificate the root did not issue", otherCertificate,
         "Validation failed for certificate in 'BankSignKeyCertificate'"},
        {"no certificate", "",
         "Certificate in 'BankSignKeyCertificate' cannot be parsed as X.509 certificate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty BankSignature keeps the constructor from signing with the bank key of the
        // file, which is not the one in the certificate.
        ModeRun run("uploadkeys",
                    {{"ModeFlags", "NoBankKeysOnMedium"},
                     {"BankSignKeyCertificate", c.certificate},
                     {"BankSignature", ""}},
                    c.bankKeysInFile);
        // Has to be set before runThrough, whose start writes the settings file.
        run.machineSettings = rootSetting;
        // The bank signs with the key of its certificate.
        const std::string text = VerifyProcessor::buildSignedParameterText(nullptr, run.params);
        run.set("BankSignature", Tools::byteArrayToBase64(ZsTest::opensslSign(
                                     *bank, ByteArray(text), EVP_sha256(), false)));
        run.runThrough();
        const auto result = run.ended();
        // runThrough needs both pages in the refused cases too, so the refusal comes after the
        // password and not at the start.
        if (!c.refusal.empty()) {
            EXPECT_EQ(result.at("ReturnCode"), "903");
            // rfind with position 0 finds a match only at the very beginning, so this tests the
            // start of the message and leaves its ending open.
            EXPECT_EQ(result.at("ReturnMessage").rfind(c.refusal, 0), 0u)
                << result.at("ReturnMessage");
            EXPECT_EQ(result.count("Pkcs12UploadSalt"), 0u);
            continue;
        }
        ASSERT_EQ(result.at("ReturnCode"), "0") << result.at("ReturnMessage");
        const ByteArray salt = Tools::base64ToByteArray(result.at("Pkcs12UploadSalt"));
        // The certificate's key opens the value and yields the 16 characters of a transport
        // password.
        EXPECT_EQ(bankDecrypts(bank->openssl.get(), salt).size(), 16u);
        // The bank keys made with the file have 1536 bits, so a value of 256 bytes, encrypted for
        // the certificate's 2048-bit key, is longer than their 192 bytes and cannot be decrypted.
        // In the rows with bank keys in the file, this proves that those keys were passed over.
        EXPECT_TRUE(bankDecrypts(run.file.bankSigningKey->openssl.get(), salt).empty());
    }
}
