// The key-file password change inside the process, with the recording
// dialog: the three entries, when the file is first touched, and the ways
// back. The run through the native host is in the native-service tests.
#include "SoftModes/ChangePinSoftMain.h"

#include "Core/PluginMainFactory.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;

namespace {

// The constructor sets no password in the key-file options, so this has to equal the one
// writeRdhKeyFile uses by default.
const std::string kOldPassword = "secret.word";
const std::string kNewPassword = "fresh+secret";

// Binary mode keeps the bytes as they are on disk, so two reads can be compared to show that a run
// left the file alone. A file that cannot be opened reads as an empty string.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The key file, the settings sandbox and the logger last for the whole test, while start()
// replaces the parameters, the recorder, the dialog and the main object. A test can therefore run
// the mode several times on one file, and a password changed in one run is the one the next run
// has to enter.
class ChangePinRun : public ::testing::Test {
protected:
    ChangePinRun()
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    }

    // A fresh run of the mode on the remembered path.
    void start(const std::string& path, const std::string& modeFlags = "")
    {
        params = SecurityApi::makeHeapObject<InputParameters>();
        params->set("Type", "application/x-quenor-sealkit-ebics-software");
        params->set("Mode", "changepin");
        params->set("ReturnURL", "https://bank.example/return");
        params->set("ReturnTarget", "result");
        params->set("ModeFlags", modeFlags);
        // The entries stay in extra after the run, so later starts in the same test set them too
        // until the test assigns new ones.
        for (const auto& [name, value] : extra) {
            params->set(name, value);
        }
        // With a new recorder for each run, returnCode() cannot pick up an answer posted by an
        // earlier one.
        http = std::make_unique<ZsTest::RecordingHttpServices>();
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(640, 480);
        main = createPluginMain(params, logger).cast<ChangePinSoftMain>();
        ASSERT_TRUE(main);
        // Has to come before startPlugin, because enter() presses Next on the first page without
        // choosing a file.
        main->setRdhDiskPath(path);
        main->startPlugin(http->startData(gui, BrowserType::NativeMessaging, ""));
    }

    // Key-file page, then the three entries.
    void enter(const std::string& oldPassword, const std::string& newPassword,
               const std::string& repeated)
    {
        ASSERT_TRUE(gui->press(ButtonType::Next));
        ASSERT_EQ(gui->lastPage().messageId(), MsgId::PleaseEnterOldPinStep);
        ASSERT_EQ(gui->lastPage().inputField->name, "OldPin");
        gui->typeText(oldPassword);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        ASSERT_EQ(gui->lastPage().messageId(), MsgId::PleaseEnterNewPinStep);
        ASSERT_EQ(gui->lastPage().inputField->name, "NewPin");
        gui->typeText(newPassword);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        // The refusal stays the last page, so the calling test can check which one it was; the
        // repeated password is then never typed.
        if (gui->lastPage().messageId() != MsgId::PleaseEnterNewPinAgainStep) {
            return; // refused before the repeat page
        }
        EXPECT_EQ(gui->lastPage().buttonTypes()[0], ButtonType::Change);
        gui->typeText(repeated);
        ASSERT_TRUE(gui->press(ButtonType::Change));
    }

    std::string returnCode() const
    {
        // Takes the value of the first form field of the last post without looking at its name, so
        // the code has to be posted first. Empty means that nothing was posted yet.
        return http->posts().empty() ? "" : ZsTest::formFields(http->posts().back().data)[0].second;
    }

    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    ZsTest::RdhKeyFile file;
    std::vector<std::pair<std::string, std::string>> extra;
    HeapObjectPtr<InputParameters> params;
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    std::unique_ptr<ZsTest::RecordingHttpServices> http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<ChangePinSoftMain> main;
};

} // namespace

TEST_F(ChangePinRun, AfterTheChangeTheOldPasswordFailsAndTheNewOneOpens)
{
    start(file.path.string());
    enter(kOldPassword, kNewPassword, kNewPassword);
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::PinChangeSuccessfull);
    ASSERT_TRUE(gui->press(ButtonType::Ok));
    EXPECT_EQ(returnCode(), "0");
    EXPECT_EQ(main->getRdhDiskPath(), file.path.string());

    // With this flag a wrong old password is posted as code 208; without it the run stays on the
    // ErrorWrongPIN page and posts nothing.
    start(file.path.string(), "ReturnWrongPassword");
    enter(kOldPassword, "other.secret", "other.secret");
    EXPECT_EQ(returnCode(), "208");

    // The new password opens the file: changing it back succeeds.
    start(file.path.string(), "NoPinChangedConfirmation");
    // No Ok is pressed here, unlike in the first run: the flag lets the answer go out without
    // waiting for it.
    enter(kNewPassword, kOldPassword, kOldPassword);
    EXPECT_EQ(returnCode(), "0");
    EXPECT_EQ(gui->messageIds().back(), MsgId::PinChangeSuccessfull);
}

TEST_F(ChangePinRun, UnequalEntriesGoBackToTheOldPasswordPageWithoutTouchingTheFile)
{
    const std::string before = readAll(file.path);
    start(file.path.string());
    // The repeat is "fresh+secretx", so a match of the beginning alone must not pass.
    enter(kOldPassword, kNewPassword, kNewPassword + "x");
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::ErrorNewPinsAreNotEqual);
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::PleaseEnterOldPinStep);
    EXPECT_EQ(readAll(file.path), before);
    EXPECT_TRUE(http->posts().empty());
}

TEST_F(ChangePinRun, AWrongOldPasswordShowsOnlyAfterAllThreeEntries)
{
    const std::string before = readAll(file.path);
    start(file.path.string());
    // The page checks inside enter() also show that the wrong password is accepted at first and
    // the new-password page still follows.
    enter("wrong.word", kNewPassword, kNewPassword);
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorWrongPIN);
    EXPECT_EQ(readAll(file.path), before);
    EXPECT_TRUE(http->posts().empty());
}

TEST_F(ChangePinRun, ARefusedNewPasswordEndsInTheFailurePageBeforeTheRepeatPage)
{
    struct Case {
        std::string regex;
        std::string password;
        int32_t page;
    };
    // The first password breaks the built-in rule with no extra pattern set. The second passes
    // that rule through its plus sign, but "[a-z]+" has to match the whole entry: "fresh" alone
    // would fit, "fresh+secret" does not.
    const Case cases[] = {
        {"", "nospecialchar", MsgId::ErrorDiskMalformedPinVarLength},
        {"[a-z]+", "fresh+secret", MsgId::ErrorPinFormatMismatch},
    };
    for (const Case& c : cases) {
        extra = {{"NewPinRegex", c.regex}};
        start(file.path.string());
        enter(kOldPassword, c.password, c.password);
        EXPECT_EQ(gui->lastPage().messageId(), c.page) << c.password;
        EXPECT_EQ(gui->lastPage().buttonTypes()[0], ButtonType::Retry);
    }
}

TEST_F(ChangePinRun, AFileThatCannotBeWrittenGivesTheAccessPageWhoseRetryShowsTheKeyFilePage)
{
    // A directory under the key-file name makes file access fail without relying on permissions,
    // which an administrator account could bypass.
    const std::filesystem::path folder = dir.path() / "folder.key";
    std::filesystem::create_directory(folder);
    start(folder.string());
    // All three pages appear as usual, so the unusable path is reported only after the last entry.
    enter(kOldPassword, kNewPassword, kNewPassword);
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::ErrorDiskErrorAccessingKeyFile);
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    // The Browse button identifies the key-file page, where another file can be chosen; going back
    // to the old-password page would keep the same unusable path.
    EXPECT_TRUE(gui->hasButton(ButtonType::Browse));
    EXPECT_TRUE(http->posts().empty());
}
