// The RDH-2 key-change and key-upload modes inside the process, with the
// recording dialog: the start checks that end a run before any page, the
// password page, and the transport password drawn for the upload. The
// whole runs through the native host are in the native-service tests.
#include "SoftModes/ChangeKey2SoftMain.h"
#include "SoftModes/UploadKeysSoftMain.h"

#include "Core/PluginMainFactory.h"
#include "Core/Tools.h"
#include "Signing/VerifyProcessor.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/RsaKeyMaker.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;

namespace {

const std::string kPassword = "secret.word";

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
    explicit ModeRun(const std::string& mode,
                     const std::map<std::string, std::string>& changes = {})
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        options.password = kPassword;
        file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
        set("Type", "application/x-quenor-sealkit-ebics-software");
        set("ReturnURL", "https://bank.example/return");
        set("ReturnTarget", "result");
        set("Mode", mode);
        set("SecurityMethod", "X002/A005");
        set("CountryCode", "280");
        set("BankCode", "12345678");
        set("UserID", "USER1");
        set("UserName", "Anna Muster");
        set("TransactionDescription", Tools::base64Encode("New keys"));
        set("SigHashValue", Tools::base64Encode(std::string(32, '\x11')));
        for (const auto& [name, value] : changes) {
            set(name, value);
        }
        if (changes.count("BankSignature") == 0) {
            signAsBank();
        }
    }

    void set(const std::string& name, const std::string& value) { params->set(name, value); }

    void signAsBank()
    {
        const std::string text = VerifyProcessor::buildSignedParameterText(nullptr, params);
        set("BankSignature", Tools::byteArrayToBase64(ZsTest::opensslSign(
                                 *file.bankSigningKey, ByteArray(text), EVP_sha256(), false)));
    }

    // Starts the mode object the factory makes for the parameters.
    void start()
    {
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(640, 480);
        main = createPluginMain(params, logger);
        ASSERT_TRUE(main);
        const bool changeKey2 = params->get("Mode") == "changekey2";
        EXPECT_EQ(bool(main.cast<ChangeKey2SoftMain>()), changeKey2);
        EXPECT_EQ(bool(main.cast<UploadKeysSoftMain>()), !changeKey2);
        main->setRdhDiskPath(file.path.string());
        main->startPlugin(http.startData(gui, BrowserType::NativeMessaging, ""));
    }

    // The fields posted at the end of the run; empty while it goes on.
    std::map<std::string, std::string> result() const
    {
        return http.posts().empty() ? std::map<std::string, std::string>()
                                    : fieldsOf(http.posts()[0].data);
    }

    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    ZsTest::RdhKeyFile file;
    HeapObjectPtr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    ZsTest::RecordingHttpServices http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<PluginMain> main;
};

const std::vector<std::string> kModes = {"changekey2", "uploadkeys"};

struct StartCase {
    const char* what;
    std::map<std::string, std::string> changes;
    // Empty: the run goes on to the key-file page.
    std::string returnCode;
    std::string returnMessage;
};

} // namespace

TEST(SelfSignedKeysModes, StartChecksEndTheRunBeforeAnyPage)
{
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
        {"the e-mail alone", {{"UserName", ""}, {"UserEmail", "anna@example.org"}}, "", ""},
        {"an RDH-2 file named as such", {{"DiskType", "RDH2"}}, "", ""},
    };
    for (const std::string& mode : kModes) {
        for (const StartCase& c : cases) {
            SCOPED_TRACE(mode + ": " + c.what);
            ModeRun run(mode, c.changes);
            run.start();
            const auto result = run.result();
            if (c.returnCode.empty()) {
                EXPECT_TRUE(result.empty()) << result.at("ReturnMessage");
                EXPECT_TRUE(run.gui->hasButton(ButtonType::Browse));
                continue;
            }
            ASSERT_FALSE(result.empty());
            EXPECT_EQ(result.at("ReturnCode"), c.returnCode);
            EXPECT_EQ(result.at("ReturnMessage"), c.returnMessage);
            EXPECT_FALSE(run.gui->hasButton(ButtonType::Browse));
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
            ModeRun run(
                mode, label ? std::map<std::string, std::string>{{"SignButtonLabel",
                                                                  Tools::base64Encode("Freigeben")}}
                            : std::map<std::string, std::string>{});
            run.start();
            const ButtonType main = label ? ButtonType::Sign : ButtonType::Next;
            ASSERT_TRUE(run.gui->press(main));
            ASSERT_TRUE(run.gui->lastPage().inputField.has_value());
            EXPECT_EQ(run.gui->lastPage().inputField->name, "Pin");
            EXPECT_EQ(run.gui->lastPage().buttonTypes()[0], main);
            EXPECT_TRUE(run.result().empty());
        }
    }
}

TEST(TransportPassword, EveryByteBecomesAPrintableCharacterOtherThanTheBlank)
{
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
    ByteArray all(256, 0);
    for (int i = 0; i < 256; ++i) {
        all.at(i) = static_cast<unsigned char>(i);
    }
    const ByteArray password = transportPasswordFrom(all);
    ASSERT_EQ(password.size(), 256u);
    EXPECT_TRUE(password.isSensitive());
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(password.at(i), 0x21) << i;
        EXPECT_LE(password.at(i), 0x7E) << i;
    }
}
