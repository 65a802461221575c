// The key-file sign mode inside the process, with the recording dialog: the
// pages of a run, the key-file page and its file dialog, the remembered
// path, and the ways a run stops early. The whole runs through the native
// host are in the native-service tests.
#include "SoftModes/SignSoftMain.h"

#include "Core/PluginMainFactory.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Signing/VerifyProcessor.h"
#include "support/CertificateMaker.h"
#include "support/Pkcs12KeyFileMaker.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/RsaKeyMaker.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <map>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;

namespace {

// It has to match the password under which the fixture's key file was written. The PKCS12 case
// passes it explicitly through its options.
const std::string kPassword = "secret.word";

// Each test gets its own key file, settings and parameters. A test sets its parameters first, then
// signs them as the bank, then calls start(), because the signature is computed over the
// parameters as they stand at that moment. After start() the run goes forward only through the
// button presses and typed text given to the recording dialog.
class SignRun : public ::testing::Test {
protected:
    SignRun()
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
        setPage();
    }

    // The page's parameters afresh.
    void setPage()
    {
        // A new object instead of a cleared one, so nothing from an earlier pass, such as an
        // offered bank key or its signature, carries over. Dialog and main receive params in
        // start(), so this has to run before it.
        params = SecurityApi::makeHeapObject<InputParameters>();
        set("Type", "application/x-quenor-sealkit-ebics-software");
        set("ReturnURL", "https://bank.example/return");
        set("ReturnTarget", "result");
        set("SecurityMethod", "X002/A005");
        set("CountryCode", "280");
        set("BankCode", "12345678");
        set("UserID", "USER1");
        set("SigHashValue", Tools::base64Encode(std::string(32, '\x11')));
        set("TransactionDescription", Tools::base64Encode("Order 4711"));
    }

    void set(const std::string& name, const std::string& value) { params->set(name, value); }

    // The bank's signature over the parameters as they are now.
    void signAsBank()
    {
        // The file holds the matching bank key, so a run can check this signature against its own
        // medium. A covered parameter that changes after this line makes the signature stale.
        const std::string text = VerifyProcessor::buildSignedParameterText(nullptr, params);
        set("BankSignature", Tools::byteArrayToBase64(ZsTest::opensslSign(
                                 *file.bankSigningKey, ByteArray(text), EVP_sha256(), false)));
    }

    // A new bank signing key 1/2 and the bank's signature over it, made with
    // the bank signing key 1/1 the file holds; the page's parameters are
    // then signed with the new key, which the file holds by then. A key too
    // long for the modulus parameter comes as a certificate.
    void offerNewBankSignKey(const ZsTest::TestRsaKey& currentKey, const ZsTest::TestRsaKey& newKey,
                             bool asCertificate = false)
    {
        // Collects exactly what the current bank key has to sign: the certificate's bytes, or the
        // modulus followed directly by the exponent, raw and not in base64.
        std::string keyBytes;
        if (asCertificate) {
            keyBytes =
                ZsTest::makeSelfSignedCertificate(newKey.openssl.get(), {{NID_commonName, "Bank"}})
                    .toStdString();
            set("NewBankSignKeyCertificate", Tools::base64Encode(keyBytes));
        } else {
            const std::string modulus = newKey.publicKey.getModulus().toStdString();
            const std::string exponent = newKey.publicKey.getExponent().toStdString();
            set("NewBankSignKeyModulus", Tools::base64Encode(modulus));
            set("NewBankSignKeyExponent", Tools::base64Encode(exponent));
            keyBytes = modulus + exponent;
        }
        set("NewBankSignKeyNumber", "1");
        set("NewBankSignKeyVersion", "2");
        // Number and version are appended as plain digits, so the signed message ends in "12" for
        // key 1/2. Signing with the current key is what ties the new key to one the file already
        // knows.
        const ByteArray signature =
            ZsTest::opensslSign(currentKey, ByteArray(keyBytes + "1" + "2"), EVP_sha256(), false);
        // The pair "1", "1" names the key that made the signature, not the key being offered.
        params->addNewBankKeys(Tools::byteArrayToBase64(signature), "1", "1", "", "", "");
        // Built only after all new-key parameters are in place, so the text is taken from the
        // complete page. From here on the new key signs, so the run can succeed only if it takes
        // over the offered key before it checks this signature.
        const std::string text = VerifyProcessor::buildSignedParameterText(nullptr, params);
        set("BankSignature", Tools::byteArrayToBase64(ZsTest::opensslSign(newKey, ByteArray(text),
                                                                          EVP_sha256(), false)));
    }

    // Starts on the remembered file and signs with the password.
    std::map<std::string, std::string> signOn(const std::filesystem::path& keyFile)
    {
        // The checks here are EXPECT and not ASSERT because a fatal assertion returns without a
        // value, which a function that returns a map cannot do.
        start(keyFile.string());
        EXPECT_TRUE(gui->press(ButtonType::Next));
        gui->typeText(kPassword);
        EXPECT_TRUE(gui->press(ButtonType::Sign));
        std::map<std::string, std::string> fields;
        // With no post, or more than one, the map stays empty. A caller's look-up of "ReturnCode"
        // then yields an empty string and fails its comparison, instead of indexing a post that is
        // not there.
        if (http.posts().size() == 1u) {
            for (auto& [name, value] : ZsTest::formFields(http.posts()[0].data)) {
                fields[name] = std::move(value);
            }
        }
        return fields;
    }

    // Builds dialog and main anew from the current parameters. The ASSERT leaves only this helper
    // when the factory delivers another mode, and the calling test goes on, so the failure to look
    // at is the first one reported.
    void start(const std::string& rememberedPath)
    {
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(640, 480);
        main = createPluginMain(params, logger).cast<SignSoftMain>();
        ASSERT_TRUE(main);
        // Has to come before startPlugin, whose first page already depends on it: with an empty
        // path Next is disabled there, with a path it can be pressed at once.
        main->setRdhDiskPath(rememberedPath);
        main->startPlugin(http.startData(gui, BrowserType::NativeMessaging, ""));
    }

    // Members are destroyed in reverse order, so main and gui let go of their objects first, while
    // the HTTP recorder, the temporary folder and the settings sandbox still exist.
    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    ZsTest::RdhKeyFile file;
    HeapObjectPtr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    ZsTest::RecordingHttpServices http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<SignSoftMain> main;
};

} // namespace

TEST_F(SignRun, WithoutARememberedFileTheUserBrowsesAndTheFileIsRememberedOnceOpen)
{
    signAsBank();
    start("");
    EXPECT_EQ(gui->lastPage().buttonTypes(),
              (std::vector<ButtonType>{ButtonType::Next, ButtonType::Cancel, ButtonType::Browse}));
    // Without a file there is nothing to go on with. The expected figure rises to 2 after the
    // cancelled dialog although the page still lacks a file, so it does not tell how many buttons
    // are disabled at the moment.
    EXPECT_EQ(gui->disabledButtons(), 1);

    // A cancelled dialog keeps the page as it was.
    ASSERT_TRUE(gui->press(ButtonType::Browse));
    EXPECT_EQ(gui->disabledButtons(), 2);
    // The first Browse had no answer prepared and so counted as cancelled. This answer has to be
    // set before the next press, which asks for the name.
    gui->answerFileName(file.path.string());
    ASSERT_TRUE(gui->press(ButtonType::Browse));
    EXPECT_EQ(gui->enabledButtons(), 1);
    ASSERT_EQ(gui->fileRequests().size(), 2u);
    // Index 1 is the second request; the cancelled one was recorded as index 0.
    EXPECT_EQ(gui->fileRequests()[1].filterPattern, "*.sec;*.rdh;*.key");
    EXPECT_EQ(gui->fileRequests()[1].defaultExtension, "key");
    EXPECT_TRUE(gui->fileRequests()[1].mustExist);
    EXPECT_NE(gui->lastPage().messageText().find(file.path.string()), std::string::npos);

    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_TRUE(gui->lastPage().inputField.has_value());
    EXPECT_EQ(gui->lastPage().inputField->name, "Pin");
    gui->typeText(kPassword);
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    ASSERT_EQ(http.posts().size(), 1u);
    // The return code is the first field of the form, so "0" here means a successful run.
    EXPECT_EQ(ZsTest::formFields(http.posts()[0].data)[0].second, "0");
    // The path is stored only in the slot of the kind that was used; the PKCS12 slot stays empty.
    EXPECT_EQ(main->getRdhDiskPath(), file.path.string());
    EXPECT_EQ(main->getPkcs12DiskPath(), "");
}

TEST_F(SignRun, AFileThatCannotBeWrittenGivesTheAccessPageWhoseRetryStartsTheModeAgain)
{
    signAsBank();
    // A folder in the file's place: not even root can open it for writing.
    const std::filesystem::path folder = dir.path() / "folder.key";
    std::filesystem::create_directory(folder);
    set("SignButtonLabel", Tools::base64Encode("Freigeben"));
    start(folder.string());
    ASSERT_FALSE(gui->lastPage().buttonTypes().empty());
    // With a label for the sign button the key-file page offers Sign where the other tests press
    // Next. Sign is therefore pressed twice: once to leave this page and once to confirm the
    // password.
    EXPECT_EQ(gui->lastPage().buttonTypes()[0], ButtonType::Sign);
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    gui->typeText(kPassword);
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorDiskErrorAccessingKeyFile);
    EXPECT_EQ(gui->lastPage().buttonTypes()[0], ButtonType::Retry);
    EXPECT_TRUE(http.posts().empty());

    ASSERT_TRUE(gui->press(ButtonType::Retry));
    // Browse shows that Retry led back to the key-file page and not to the password. The failed
    // path stays remembered, so the user sees which file was meant.
    EXPECT_TRUE(gui->hasButton(ButtonType::Browse));
    EXPECT_EQ(main->getRdhDiskPath(), folder.string());
}

TEST_F(SignRun, ABankKeyCertificateThatIsNoCertificateEndsTheRunBeforeAnyPage)
{
    set("BankSignKeyCertificate", Tools::base64Encode("not a certificate"));
    start(file.path.string());
    // The post is already there when start() returns, without any button press. No bank signature
    // was set either, so the certificate is refused before a missing signature could be.
    ASSERT_EQ(http.posts().size(), 1u);
    const auto fields = ZsTest::formFields(http.posts()[0].data);
    EXPECT_EQ(fields[0].second, "903");
    EXPECT_EQ(fields[1].second, "Certificate in 'BankSignKeyCertificate' or "
                                "'BankCiphKeyCertificate' is not a valid X.509 certificate.");
    EXPECT_FALSE(gui->hasButton(ButtonType::Browse));
}

TEST_F(SignRun, AnEmptyUserIdIsAskedForAgainWithoutTouchingTheFile)
{
    set("ModeFlags", "ChangeUserID");
    signAsBank();
    start(file.path.string());
    ASSERT_TRUE(gui->press(ButtonType::Next));
    gui->typeText(kPassword);
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    // The question for the user ID comes after the password. An empty answer brings the page back
    // with another message, and the security box keeps USER1 until a usable ID is entered.
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::PleaseChangeUserId);
    EXPECT_EQ(gui->lastPage().inputField->name, "UserId");

    gui->typeText("");
    ASSERT_TRUE(gui->press(ButtonType::Next));
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorPleaseReEnterUserIdWasWrong);
    EXPECT_EQ(main->getSecurityBox()->getUserId(), "USER1");

    gui->typeText("USER2");
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_EQ(http.posts().size(), 1u);
    EXPECT_EQ(ZsTest::formFields(http.posts()[0].data)[0].second, "0");
    EXPECT_EQ(main->getSecurityBox()->getUserId(), "USER2");
}

TEST_F(SignRun, AFourStoreFileReachedAsRdh2TakesTheLargeBankKeysItCanHold)
{
    // 3072 bits is the longest modulus the parameter takes; 4096 bits come
    // as a certificate.
    for (const int bits : {3072, 4096}) {
        SCOPED_TRACE(bits);
        setPage();
        // Both passes share the fixture. Without a fresh recorder the second pass would see two
        // posts, and signOn would return an empty map.
        http = ZsTest::RecordingHttpServices();
        ZsTest::Pkcs12KeyFileOptions options;
        options.password = kPassword;
        options.fourStore = true;
        const ZsTest::Pkcs12KeyFile p12 = ZsTest::writePkcs12KeyFile(
            dir.path() / ("user" + std::to_string(bits) + ".key"), options);
        // The issuer settings for this key file have to be in place before signOn starts the main.
        settings.writeMachineFile("[Software\\Quenor\\Zantrel-Sign]\n" + p12.issuerSettings());
        // No DiskType: the RDH-2 kind, under which the file opens as four-store.
        const ZsTest::TestRsaKey& newKey = ZsTest::rsaTestKey(bits);
        // 3072 > 3072 is false, so that key travels as modulus and exponent; 4096 > 3072 is true,
        // so that one travels as a certificate.
        offerNewBankSignKey(*p12.bankSigningKey, newKey, bits > 3072);
        auto fields = signOn(p12.path);
        EXPECT_EQ(fields["ReturnCode"], "0") << fields["ReturnMessage"];
        EXPECT_EQ(fields["BankSignKeyChanged"], "true");
        EXPECT_EQ(main->getSecurityBox()->getBankSignKeyVersion(), 2);
    }
}

TEST_F(SignRun, AnRdh2FileRefusesABankKeyLargerThanItHolds)
{
    // The counterpart to the four-store case: the same 3072-bit offer, correctly signed, against
    // the fixture's RDH-2 file. The refusal comes from the size alone, and the version still being
    // 1 shows that the old key was not replaced.
    offerNewBankSignKey(*file.bankSigningKey, ZsTest::rsaTestKey(3072));
    auto fields = signOn(file.path);
    EXPECT_EQ(fields["ReturnCode"], "903");
    EXPECT_EQ(fields["ReturnMessage"],
              "The new bank signing key is no valid RSA key for this medium");
    EXPECT_EQ(main->getSecurityBox()->getBankSignKeyVersion(), 1);
}
