// A termination signal or the end of its input ends the shipped `nativehost`
// also while it waits for one of the desktop's helper programs: the file
// chooser that Browse opens on the new-file page of a key-file set-up, or
// the print spooler that takes the INI letter. The host ends the program it
// started (one that ignores SIGTERM too), and the run ends as at the end of
// its input: the host exits by itself with its input still open, its trace
// closed, and the new-file name it had claimed is gone again.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "support/RsaKeyMaker.h"
#include "support/StoreCertificateMaker.h"
#include "support/TestPaths.h"
#include "support/WaitingProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace NativeServiceTest;

namespace {

const std::string kPassword = "dialog.password";

// Far above what any run here takes when the host ends as it should.
constexpr std::chrono::seconds kWatchdog{60};

enum class Helper {
    FileChooser, // zenity, opened by Browse on the new-file page
    Spooler      // lp, fed the INI letter
};
enum class Ending { Sigterm, EndOfInput };

struct DialogEndCase {
    std::string name;
    Helper helper;
    bool ignoresSigterm;
    Ending ending;
};

void PrintTo(const DialogEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class DialogEndHost : public PagedHostTest, public ::testing::WithParamInterface<DialogEndCase> {
protected:
    void SetUp() override
    {
        const DialogEndCase& c = GetParam();
        const ZsTest::TestRsaKey& bank = ZsTest::rsaTestKey(2048);
        settings.writeMachineFile(keyFileMachineSettings(bank));
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        "\nRdhDiskPath=" + (keys.path() / "demo.key").string() +
                                        "\nPrintFile=" + printFile.string() + "\n");
        if (c.helper == Helper::FileChooser) {
            helper =
                std::make_unique<ZsTest::WaitingProgram>(tools.path() / "zenity", c.ignoresSigterm);
        } else {
            // No printer is listed: the print chooser's first row, which the
            // stubbed zenity picks, is the default printer.
            ZsTest::writeTestFile(tools.path() / "lpstat", "#!/bin/sh\nexit 1\n",
                                  std::filesystem::perms::owner_all);
            helper =
                std::make_unique<ZsTest::WaitingProgram>(tools.path() / "lp", c.ignoresSigterm);
        }
        // An EBICS letter init: its new-file page claims a versioned name.
        parameters = bankPage("application/x-quenor-sealkit-ebics-software", "init");
        parameters.insert({{"CommunicationAddress", "https://bank.example/ebics"},
                           {"DiskType", "rdh2"},
                           {"SecurityMethod", "X002/A005"},
                           {"BankSignKeyNumber", "1"},
                           {"BankSignKeyVersion", "1"},
                           {"BankSignKeyModulus", b64(bank.publicKey.getModulus())},
                           {"BankSignKeyExponent", b64(bank.publicKey.getExponent())}});
        parameters["BankSignature"] =
            b64(x002Signature(writePrivateKeyPem(dir.path() / "bank.pem", bank),
                              initSignedParameterText(parameters)));
    }

    std::vector<std::string> keysNow() const { return folderListing(keys.path()); }

    // Answers the set-up's pages as a user does, up to the page whose button
    // starts the helper program: Browse on the new-file page, or Next on
    // the page that announces the letter. False when the run went
    // elsewhere.
    bool answerUpToTheHelper(ZsTools::NativeMessagingDriver& driver)
    {
        const Helper helperKind = GetParam().helper;
        bool reached = false;
        readRun(driver, [&](const Json::Value& shown) {
            if (!shown["button1"]["visible"].asBool()) {
                return true; // a status page
            }
            pages.push_back(shown);
            std::string button = "Next";
            std::string typed;
            const std::string entry =
                shown["editBox"]["visible"].asBool() ? shown["editBox"]["name"].asString() : "";
            if (!buttonNamed(shown, "CreateNew").empty()) {
                button = "CreateNew";
            } else if (!buttonNamed(shown, "Browse").empty() && helperKind == Helper::FileChooser) {
                button = "Browse";
                reached = true;
            } else if (!buttonNamed(shown, "Accept").empty()) {
                button = "Accept";
            } else if (entry == "NewPin" || entry == "Pin") {
                typed = kPassword;
                button = entry == "Pin" ? "Init" : "Next";
            } else if (!entry.empty() || isRetryPage(shown)) {
                return false;
            } else if (helperKind == Helper::Spooler &&
                       shown["message"]["text"].asString().find("will be printed") !=
                           std::string::npos) {
                reached = true;
            }
            const std::string name = buttonNamed(shown, button);
            if (name.empty()) {
                return false;
            }
            driver.send(buttonClick(name, typed));
            return !reached;
        });
        return reached;
    }

    std::string lastPage() const
    {
        return pages.empty() ? std::string("no page") : pages.back().toStyledString();
    }

    ZsTest::TempDir keys;
    std::unique_ptr<ZsTest::WaitingProgram> helper;
    std::vector<Json::Value> pages;
};

TEST_P(DialogEndHost, TheHostEndsItsHelperProgramAndItsRun)
{
    const DialogEndCase& c = GetParam();
    const std::vector<std::string> keysBefore = keysNow();
    const std::string settingsBefore = ZsTest::readTestFile(settings.userFile());

    std::unique_ptr<ZsTools::NativeMessagingDriver> driver = startHost(settings);
    driver->send(startPluginEvent(parameters));
    ASSERT_TRUE(answerUpToTheHelper(*driver)) << lastPage();
    const std::optional<pid_t> pid = helper->awaitStart(kWatchdog);
    ASSERT_TRUE(pid.has_value()) << "the helper program did not start";
    // What the run has on disk meanwhile: the claimed new-file name, or the
    // key file the letter is printed for, set up and remembered.
    const std::vector<std::string> keysMeanwhile = keysNow();
    const std::string settingsMeanwhile = ZsTest::readTestFile(settings.userFile());
    EXPECT_EQ(keysMeanwhile.size(), keysBefore.size() + 1) << listedNames(keysMeanwhile);

    if (c.ending == Ending::Sigterm) {
        // The input stays open: the host has to end by itself.
        ASSERT_EQ(::kill(driver->pid(), SIGTERM), 0);
    } else {
        driver->closeInput();
    }
    ZsTools::ExitStatus exit;
    try {
        // Every receive waits at most the driver's time-out (the watchdog).
        while (driver->receive()) {
        }
        exit = driver->waitForExit();
    } catch (const ZsTools::DriverError& e) {
        FAIL() << "the host did not end while its helper program ran: " << e.what();
    }

    EXPECT_TRUE(exit.isExitCode(0)) << exit.describe();
    EXPECT_NE(lastLine(trace()).find("Stopping Zantrel-Sign service"), std::string::npos)
        << lastLine(trace());
    EXPECT_FALSE(helper->isRunning(*pid));
    // The claim is taken back. A key file whose set-up was written before
    // the letter is printed is the user's and stays, with the path
    // remembered; the letter went nowhere else.
    const bool setUpWritten = c.helper == Helper::Spooler;
    const std::vector<std::string>& keysExpected = setUpWritten ? keysMeanwhile : keysBefore;
    const std::vector<std::string> keysAfter = keysNow();
    EXPECT_TRUE(keysAfter == keysExpected) << "key folder expected:\n"
                                           << listedNames(keysExpected) << "after:\n"
                                           << listedNames(keysAfter);
    EXPECT_EQ(ZsTest::readTestFile(settings.userFile()),
              setUpWritten ? settingsMeanwhile : settingsBefore);
    EXPECT_FALSE(std::filesystem::exists(printFile));
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, DialogEndHost,
    ::testing::Values(
        DialogEndCase{"BrowseSigterm", Helper::FileChooser, false, Ending::Sigterm},
        DialogEndCase{"BrowseSigtermIgnored", Helper::FileChooser, true, Ending::Sigterm},
        DialogEndCase{"BrowseEndOfInput", Helper::FileChooser, false, Ending::EndOfInput},
        DialogEndCase{"PrintSigterm", Helper::Spooler, false, Ending::Sigterm}),
    [](const ::testing::TestParamInfo<DialogEndCase>& row) { return row.param.name; });

} // namespace
