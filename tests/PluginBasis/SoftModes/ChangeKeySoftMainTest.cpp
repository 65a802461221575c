// The key-file key-change mode inside the process, with the recording
// dialog: the proposed name of the new file and its claim on disk, the file
// dialog, the new-password pages, what a failed creation leaves behind, and
// the new file a run makes. The whole run through the native host is in the
// native-service tests.
#include "SoftModes/ChangeKeySoftMain.h"

#include "Common/Values/KeyIdentifier.h"
#include "Common/Values/KeyTypes.h"
#include "Core/PluginMainFactory.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Rdh2DiskEbics/Rdh2DiskEbics.h"
#include "Signing/VerifyProcessor.h"
#include "support/FileSizeLimit.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/RsaKeyMaker.h"
#include "support/ScriptedCallbacks.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;
namespace fs = std::filesystem;

namespace {

const std::string kPassword = "secret.word";
const std::string kNewPassword = "new.secret";

std::map<std::string, std::string> fieldsOf(const std::string& body)
{
    std::map<std::string, std::string> fields;
    for (auto& [name, value] : ZsTest::formFields(body)) {
        fields[name] = value;
    }
    return fields;
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class ChangeKeyRun : public ::testing::Test {
protected:
    ChangeKeyRun()
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        options.password = kPassword;
        file = ZsTest::writeRdhKeyFile(dir.path() / "bank-V0003.key", options);
        oldBytes = ZsTest::readTestFile(file.path);
        // Later versions another run or the user made already.
        writeBytes(dir.path() / "bank-V0004.key", "four");
        writeBytes(dir.path() / "bank-V0005.key", "five");
        set("Type", "application/x-quenor-sealkit-ebics-software");
        set("ReturnURL", "https://bank.example/return");
        set("ReturnTarget", "result");
        set("Mode", "changekey");
        set("ModeFlags", "GenerateUserDigSignKey");
        set("SecurityMethod", "X002/A005");
        set("CountryCode", "280");
        set("BankCode", "12345678");
        set("UserID", "USER1");
        set("TransactionDescription", Tools::base64Encode("Key change"));
    }

    void set(const std::string& name, const std::string& value) { params->set(name, value); }

    void signAsBank()
    {
        const std::string text = VerifyProcessor::buildSignedParameterText(nullptr, params);
        set("BankSignature", Tools::byteArrayToBase64(ZsTest::opensslSign(
                                 *file.bankSigningKey, ByteArray(text), EVP_sha256(), false)));
    }

    void start()
    {
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(640, 480);
        main = createPluginMain(params, logger).cast<ChangeKeySoftMain>();
        ASSERT_TRUE(main);
        main->setRdhDiskPath(file.path.string());
        main->startPlugin(http.startData(gui, BrowserType::NativeMessaging, ""));
    }

    // From the key-file page to the page with the new file's name.
    void openOldFile()
    {
        signAsBank();
        start();
        ASSERT_TRUE(gui->press(ButtonType::Next));
        ASSERT_TRUE(gui->lastPage().inputField.has_value());
        EXPECT_EQ(gui->lastPage().inputField->name, "Pin");
        gui->typeText(kPassword);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        ASSERT_TRUE(gui->hasButton(ButtonType::Browse)) << gui->lastPage().messageText();
    }

    // The two new-password pages.
    void typeNewPassword(const std::string& first, const std::string& second)
    {
        ASSERT_TRUE(gui->press(ButtonType::Next));
        ASSERT_EQ(gui->lastPage().messageId(), MsgId::DiskPleaseEnterNewPinForNewMedium);
        ASSERT_EQ(gui->lastPage().inputField->name, "NewPin");
        gui->typeText(first);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        if (gui->lastPage().messageId() != MsgId::DiskPleaseEnterNewPinAgainForNewMedium) {
            return;
        }
        gui->typeText(second);
        ASSERT_TRUE(gui->press(ButtonType::Next));
    }

    // The digital-signature key's modulus of an EBICS key file, opened with
    // the password; empty when the file does not open.
    ByteArray digitalKeyModulus(const fs::path& path, const std::string& password)
    {
        ZsTest::ScriptedCallbacks host;
        auto opened = ZsTest::makeRdhMediumWithCompanions(ZsTest::RdhKind::Rdh2Ebics, path,
                                                          host.container(), true);
        host.answerPin(password);
        try {
            opened.medium->start();
            auto& ebics = dynamic_cast<SecurityApi::Rdh2DiskEbics&>(*opened.medium);
            return ebics
                .getUserPrivateKey(*SecurityApi::KeyIdentifier::create(
                    SecurityApi::KeyType::UserDigitalSigning, ZsTest::rdhTestAccount()))
                .getModulus();
        } catch (const std::exception&) {
            return ByteArray();
        }
    }

    // The old file, the later versions of others and the settings are as
    // the run found them.
    void expectOnlyTheOldFileInUse(const std::string& settingsBefore)
    {
        EXPECT_EQ(ZsTest::readTestFile(file.path), oldBytes);
        EXPECT_EQ(ZsTest::readTestFile(version(4)), "four");
        EXPECT_EQ(ZsTest::readTestFile(version(5)), "five");
        EXPECT_EQ(main->getRdhDiskPath(), file.path.string());
        EXPECT_EQ(ZsTest::readTestFile(settings.userFile()), settingsBefore);
    }

    fs::path version(int number) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "bank-V%04d.key", number);
        return dir.path() / name;
    }

    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    ZsTest::RdhKeyFile file;
    std::string oldBytes;
    HeapObjectPtr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    ZsTest::RecordingHttpServices http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<ChangeKeySoftMain> main;
};

} // namespace

TEST_F(ChangeKeyRun, MovesTheAccessToTheNextFreeVersionWithANewPasswordAndDigitalKey)
{
    openOldFile();
    // Versions 4 and 5 exist: 6 is proposed and claimed.
    EXPECT_NE(gui->lastPage().messageText().find("Key change"), std::string::npos);
    EXPECT_NE(gui->lastPage().messageText().find(version(6).string()), std::string::npos);
    EXPECT_EQ(main->getNewKeyFilePath(), version(6).string());
    EXPECT_TRUE(fs::exists(version(6)));
    EXPECT_EQ(fs::file_size(version(6)), 0u);

    typeNewPassword(kNewPassword, kNewPassword);
    ASSERT_EQ(http.posts().size(), 1u) << gui->lastPage().messageText();
    const auto fields = fieldsOf(http.posts()[0].data);
    ASSERT_EQ(fields.at("ReturnCode"), "0") << fields.at("ReturnMessage");
    EXPECT_EQ(fields.at("SignatureKeyType"), "S");
    EXPECT_EQ(fields.at("UserID"), "USER1");
    EXPECT_EQ(fields.at("SecurityMethod"), "X002/A005");
    EXPECT_FALSE(fields.at("SignatureTimestamp").empty());
    EXPECT_FALSE(fields.at("NewUserKeysSignature").empty());

    // The new file opens with the new password only and holds the posted
    // key, which is not the old one.
    const ByteArray posted(Tools::base64Decode(fields.at("NewUserDigSignKeyModulus")));
    EXPECT_EQ(digitalKeyModulus(version(6), kNewPassword), posted);
    EXPECT_NE(posted, file.userSigningKey->publicKey.getModulus());
    EXPECT_TRUE(digitalKeyModulus(version(6), kPassword).empty());
    // The old file still opens with its password and its key.
    EXPECT_EQ(digitalKeyModulus(file.path, kPassword), file.userSigningKey->publicKey.getModulus());
    EXPECT_EQ(main->getRdhDiskPath(), version(6).string());
    EXPECT_EQ(ZsTest::readTestFile(version(4)), "four");
    EXPECT_EQ(ZsTest::readTestFile(version(5)), "five");
    EXPECT_EQ(logger->getTraceText().find(kNewPassword), std::string::npos);
}

TEST_F(ChangeKeyRun, TheFileDialogProposesTheNextFreeVersionOfTheChosenName)
{
    openOldFile();
    // A cancelled dialog keeps the proposed name and its claim.
    gui->answerFileName("");
    ASSERT_TRUE(gui->press(ButtonType::Browse));
    ASSERT_EQ(gui->fileRequests().size(), 1u);
    EXPECT_EQ(gui->fileRequests()[0].path, version(6).string());
    EXPECT_FALSE(gui->fileRequests()[0].mustExist);
    EXPECT_EQ(gui->fileRequests()[0].defaultExtension, "key");
    EXPECT_EQ(main->getNewKeyFilePath(), version(6).string());
    EXPECT_TRUE(fs::exists(version(6)));

    // A chosen name that exists gives its next free version; the earlier
    // claim goes.
    const fs::path other = dir.path() / "other-V0002.key";
    writeBytes(other, "two");
    gui->answerFileName(other.string());
    ASSERT_TRUE(gui->press(ButtonType::Browse));
    const std::string proposed = (dir.path() / "other-V0003.key").string();
    EXPECT_EQ(main->getNewKeyFilePath(), proposed);
    EXPECT_NE(gui->lastPage().messageText().find(proposed), std::string::npos);
    EXPECT_TRUE(fs::exists(proposed));
    EXPECT_FALSE(fs::exists(version(6)));
    EXPECT_EQ(ZsTest::readTestFile(other), "two");

    // Choosing the proposed name again keeps it.
    gui->answerFileName(proposed);
    ASSERT_TRUE(gui->press(ButtonType::Browse));
    EXPECT_EQ(main->getNewKeyFilePath(), proposed);
    EXPECT_TRUE(fs::exists(proposed));

    // A run given up leaves no empty claim behind.
    main = nullptr;
    gui = nullptr;
    EXPECT_FALSE(fs::exists(proposed));
    EXPECT_EQ(ZsTest::readTestFile(file.path), oldBytes);
}

TEST_F(ChangeKeyRun, NewPasswordsThatDifferOrBreakARuleAreAskedForAgain)
{
    struct Case {
        const char* name;
        std::string regex;
        std::string first;
        std::string second;
        int32_t message;
        // Else Retry asks for the new password again.
        bool retryShowsNewFilePage;
    };
    const Case cases[] = {
        {"unequal", "", kNewPassword, "other.secret", MsgId::ErrorNewPinsAreNotEqual, false},
        // Eight characters, but none of the special ones a key file needs.
        {"format", "", "abcdefgh", "", MsgId::ErrorDiskMalformedPinVarLength, true},
        {"regex", "[a-z.]*[0-9]", kNewPassword, "", MsgId::ErrorPinFormatMismatch, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("NewPinRegex", c.regex);
        openOldFile();
        typeNewPassword(c.first, c.second);
        EXPECT_EQ(gui->lastPage().messageId(), c.message) << gui->lastPage().messageText();
        EXPECT_TRUE(http.posts().empty());
        // Nothing but the claim exists yet.
        EXPECT_EQ(fs::file_size(version(6)), 0u);
        ASSERT_TRUE(gui->press(ButtonType::Retry));
        if (c.retryShowsNewFilePage) {
            EXPECT_TRUE(gui->hasButton(ButtonType::Browse));
        } else {
            EXPECT_EQ(gui->lastPage().messageId(), MsgId::DiskPleaseEnterNewPinForNewMedium);
        }
        main = nullptr;
        gui = nullptr;
        EXPECT_FALSE(fs::exists(version(6)));
    }
}

TEST_F(ChangeKeyRun, AFailedCreationRemovesOnlyTheClaimAndRetryComesBackToTheNewFilePage)
{
    openOldFile();
    const std::string settingsBefore = ZsTest::readTestFile(settings.userFile());
    {
        // Files larger than a few bytes cannot be written: the write of a
        // new key file fails as on a full disk.
        const ZsTest::FileSizeLimit full(16);
        typeNewPassword(kNewPassword, kNewPassword);
    }
    EXPECT_TRUE(http.posts().empty());
    ASSERT_TRUE(gui->hasButton(ButtonType::Retry)) << gui->lastPage().messageText();
    EXPECT_FALSE(fs::exists(version(6)));
    expectOnlyTheOldFileInUse(settingsBefore);

    // Retry offers the same name again, and this time the file is made.
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    EXPECT_TRUE(gui->hasButton(ButtonType::Browse));
    EXPECT_NE(gui->lastPage().messageText().find(version(6).string()), std::string::npos);
    typeNewPassword(kNewPassword, kNewPassword);
    ASSERT_EQ(http.posts().size(), 1u);
    EXPECT_EQ(fieldsOf(http.posts()[0].data).at("ReturnCode"), "0");
    EXPECT_FALSE(digitalKeyModulus(version(6), kNewPassword).empty());
}

TEST_F(ChangeKeyRun, AFileThatTookTheClaimedNameMeanwhileIsNeverDeleted)
{
    openOldFile();
    writeBytes(version(6), "someone else's");
    typeNewPassword(kNewPassword, kNewPassword);
    EXPECT_TRUE(http.posts().empty());
    EXPECT_TRUE(gui->hasButton(ButtonType::Retry)) << gui->lastPage().messageText();
    EXPECT_EQ(ZsTest::readTestFile(version(6)), "someone else's");
    EXPECT_EQ(main->getRdhDiskPath(), file.path.string());
}

TEST_F(ChangeKeyRun, MissingInputEndsTheRunBeforeAnyPage)
{
    struct Case {
        const char* name;
        const char* value;
        std::string message;
    };
    const Case cases[] = {
        {"ModeFlags", "", "Mode flag 'GenerateUserDigSignKey' required."},
        {"BankCode", "", "BankCode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signAsBank();
        set(c.name, c.value);
        const size_t before = http.posts().size();
        start();
        ASSERT_EQ(http.posts().size(), before + 1);
        const auto fields = fieldsOf(http.posts().back().data);
        EXPECT_NE(fields.at("ReturnCode"), "0");
        EXPECT_NE(fields.at("ReturnMessage").find(c.message), std::string::npos)
            << fields.at("ReturnMessage");
        EXPECT_FALSE(gui->hasButton(ButtonType::Browse));
        set("ModeFlags", "GenerateUserDigSignKey");
        set("BankCode", "12345678");
    }
}

TEST_F(ChangeKeyRun, ANewFileWhoseKeysWereNeverMadeGoesWithTheCancel)
{
    openOldFile();
    const std::string settingsBefore = ZsTest::readTestFile(settings.userFile());
    {
        // The bank access copied to the new file fits (it is the old
        // file's size); the file with the new key does not.
        const ZsTest::FileSizeLimit full(fs::file_size(file.path) + 64);
        typeNewPassword(kNewPassword, kNewPassword);
    }
    EXPECT_TRUE(http.posts().empty());
    ASSERT_TRUE(gui->hasButton(ButtonType::Retry)) << gui->lastPage().messageText();
    // Kept for the Retry, which makes the keys in the same file.
    ASSERT_TRUE(fs::exists(version(6)));

    ASSERT_TRUE(gui->press(ButtonType::Cancel));
    ASSERT_EQ(http.posts().size(), 1u);
    EXPECT_EQ(fieldsOf(http.posts()[0].data).at("ReturnCode"), "101");
    EXPECT_FALSE(fs::exists(version(6)));
    expectOnlyTheOldFileInUse(settingsBefore);
}
