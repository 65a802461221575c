// What the runs that make new keys through the shipped `nativehost` leave
// when they do not complete. The key change of the EBICS type ("changekey",
// a new versioned key file) and its conversion of an RDH-2 file into a
// four-store file with new keys ("changekey2", in place) end early by a
// SIGTERM to the host by its process id with its input left open, or by the
// browser closing the channel, while the work of the last click is under
// way: the run then changes no key file and no settings, takes back what it
// made, and the host ends as at end of input. The HBCI type has no key
// change: its "changekey" is a sign run.
//
// Remembering the new file's path belongs to the set-up: a key change or a
// letter init whose settings cannot be written has failed. The user sees the
// error, the new file goes, an existing file keeps its bytes, the settings
// stay as they were, and Cancel posts a failure; with settings that can be
// written the same run succeeds and the settings name its file.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "support/RdhKeyFileMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace NativeServiceTest;
using ZsTest::RdhKind;
namespace fs = std::filesystem;

namespace {

const std::string kPassword = "secret.word";
const std::string kNewPassword = "new.secret";
const std::string kEbicsSoftware = "application/x-quenor-sealkit-ebics-software";
const std::string kHbciSoftware = "application/x-quenor-sealkit-hbci-software";

// Far above any honest run of these pages, key generation under the
// sanitizers included: a host still running then has hung.
constexpr std::chrono::milliseconds kWatchdog{60000};

// What a run that does not complete leaves as it was: the key folder entry
// by entry with its bytes, which file each key file is (bytes written back
// over a replaced file leave the same listing, not the same identity), and
// the settings.
struct KeyFolderState {
    std::vector<std::string> listing;
    std::map<std::string, FileIdentity> identities;
    std::string settings;
};

KeyFolderState stateOf(const fs::path& keys, const fs::path& settingsFile)
{
    KeyFolderState state{folderListing(keys), {}, ZsTest::readTestFile(settingsFile)};
    for (const fs::path& file : keyFilesIn(keys)) {
        state.identities[file.filename().string()] = fileIdentity(file);
    }
    return state;
}

// The entries' names, for a failure message: their bytes are unreadable.
std::string entryNames(const std::vector<std::string>& listing)
{
    std::string text;
    for (const std::string& entry : listing) {
        text += " " + entry.substr(0, entry.find(" = "));
    }
    return text.empty() ? std::string(" (empty)") : text;
}

void expectUnchanged(const KeyFolderState& before, const KeyFolderState& after, bool identities)
{
    EXPECT_TRUE(after.listing == before.listing)
        << "key folder before:" << entryNames(before.listing)
        << "\nafter:" << entryNames(after.listing);
    if (identities) {
        EXPECT_EQ(after.identities, before.identities);
    }
    EXPECT_EQ(after.settings, before.settings);
}

// The line the trace holds when the settings file cannot be replaced.
bool tracesSettingsWriteError(const std::string& trace, const fs::path& settingsFile)
{
    const std::string line =
        "Error opening file '" + settingsFile.string() + "' for writing. Internal errorcode: ";
    return trace.find(line) != std::string::npos;
}

// --- The run's end during the work of the last click

enum class Change {
    // "changekey2": the RDH-2 file becomes a four-store file in place, with
    // new keys made before the file is written.
    ConvertInPlace,
    // "changekey": a new versioned file with new keys; its path is
    // remembered last.
    NewVersionedFile,
};

enum class Ending {
    // The SIGTERM follows the click at once: the host finds the click and
    // the signal together and must not act on the one against the other,
    // whichever it reads first.
    SignalWithTheClick,
    // The SIGTERM comes once the run shows its first page after the click:
    // the status page each of these steps shows before its work. Key files
    // report no key generation of their own ("GeneratingKeys" shows for chip
    // cards only), so this page is the mark that the work has begun; making
    // the keys takes far longer than the signal takes to arrive.
    SignalAtTheWork,
    // The browser closes the channel right behind the click: the host reads
    // the click first, then nothing but the end.
    EndOfInputWithTheClick,
};

struct EndCase {
    std::string name;
    Change change;
    Ending ending;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeyChangeEndHost : public HostTest, public ::testing::WithParamInterface<EndCase> {
protected:
    void SetUp() override
    {
        const EndCase& c = GetParam();
        fs::create_directories(keys);
        ZsTest::RdhKeyFileOptions options;
        options.kind = RdhKind::Rdh2Ebics;
        options.password = kPassword;
        // Test keys are shared by size: bank keys of the user's size would be
        // the user's own keys.
        options.bankKeyBits = 1536;
        file = ZsTest::writeRdhKeyFile(keys / "demo.key", options);
        // The issuer of the four-store file's certificates.
        settings.writeMachineFile(issuerSettings(ZsTest::rsaTestKey(2048), "Zantrel Test CA"));
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        "\nRdhDiskPath=" + file.path.string() + "\n");
        const bool convert = c.change == Change::ConvertInPlace;
        parameters = bankPage(kEbicsSoftware, convert ? "changekey2" : "changekey");
        parameters["SecurityMethod"] = "X002/A005";
        parameters["TransactionDescription"] = b64("New keys");
        if (convert) {
            parameters["UserName"] = b64("Anna Muster");
            parameters["UserEmail"] = b64("anna@example.org");
            parameters["SigHashValue"] = b64(sha256("order data"));
        } else {
            parameters["ModeFlags"] = "GenerateUserDigSignKey";
        }
        const std::string bankPem =
            writePrivateKeyPem(dir.path() / "bank.pem", *file.bankSigningKey);
        parameters["BankSignature"] = b64(x002Signature(bankPem, signedParameterText(parameters)));
    }

    // The password page whose click starts the work: the one password of
    // the conversion, the repeated new password of the key change.
    int lastPasswordPage() const { return GetParam().change == Change::ConvertInPlace ? 1 : 3; }

    static std::string typedOn(int passwordPage)
    {
        return passwordPage == 1 ? kPassword : kNewPassword;
    }

    fs::path keys = dir.path() / "keys";
    ZsTest::RdhKeyFile file;
};

// Reads up to the first page the run shows; false when the host posted its
// result or ended first.
bool awaitPage(ZsTools::NativeMessagingDriver& driver, std::string& instead)
{
    while (const std::optional<ZsTools::ReceivedMessage> message = driver.receive()) {
        const std::string name = message->value["eventName"].asString();
        if (name == "setControls" && message->value["eventData"].isMember("message")) {
            return true;
        }
        if (name == "sendHttpPostRequest") {
            instead = "the result was posted: ReturnCode " +
                      Fields(postedFields(message->value))["ReturnCode"];
            return false;
        }
    }
    instead = "the host ended";
    return false;
}

TEST_P(KeyChangeEndHost, ChangesNoKeyFileNorTheSettingsAndEndsAsAtEndOfInput)
{
    const EndCase& c = GetParam();
    const KeyFolderState before = stateOf(keys, settings.userFile());

    const std::unique_ptr<ZsTools::NativeMessagingDriver> driver = startHost(settings);
    driver->send(startPluginEvent(parameters));
    const int last = lastPasswordPage();
    const RunEnd shown =
        readKeyFileRun(*driver, [&](int passwordPage) -> std::optional<std::string> {
            if (passwordPage == last) {
                return std::nullopt;
            }
            return typedOn(passwordPage);
        });
    ASSERT_FALSE(shown.posted) << Fields(shown.result)["ReturnMessage"];
    ASSERT_TRUE(shown.page["editBox"]["visible"].asBool()) << shown.page.toStyledString();

    driver->send(buttonClick("button1", typedOn(last)));
    switch (c.ending) {
    case Ending::SignalWithTheClick:
        ASSERT_EQ(::kill(driver->pid(), SIGTERM), 0);
        break;
    case Ending::SignalAtTheWork: {
        std::string instead;
        EXPECT_TRUE(awaitPage(*driver, instead)) << instead;
        ASSERT_EQ(::kill(driver->pid(), SIGTERM), 0);
        break;
    }
    case Ending::EndOfInputWithTheClick:
        driver->closeInput();
        break;
    }
    const ZsTools::ExitStatus exit = awaitHostEnd(*driver, kWatchdog);
    std::string posted = "none";
    if (exit.exited) {
        while (const std::optional<ZsTools::ReceivedMessage> message = driver->receive()) {
            if (message->value["eventName"].asString() == "sendHttpPostRequest") {
                posted = Fields(postedFields(message->value))["ReturnCode"];
            }
        }
    }

    EXPECT_TRUE(exit.isExitCode(0)) << exit.describe();
    const std::string traced = trace();
    EXPECT_NE(lastLine(traced).find("Stopping Zantrel-Sign service"), std::string::npos)
        << lastLine(traced);
    SCOPED_TRACE("posted ReturnCode: " + posted);
    expectUnchanged(before, stateOf(keys, settings.userFile()), true);
    EXPECT_FALSE(fs::exists(keys / "demo-V0002.key"));
    EXPECT_NE(before.settings.find("RdhDiskPath=" + file.path.string() + "\n"), std::string::npos);
}

const EndCase kEndCases[] = {
    {"ConvertInPlaceSigtermWithTheClick", Change::ConvertInPlace, Ending::SignalWithTheClick},
    {"ConvertInPlaceSigtermAtTheWork", Change::ConvertInPlace, Ending::SignalAtTheWork},
    {"ConvertInPlaceEndOfInputWithTheClick", Change::ConvertInPlace,
     Ending::EndOfInputWithTheClick},
    {"NewVersionedFileSigtermWithTheClick", Change::NewVersionedFile, Ending::SignalWithTheClick},
    {"NewVersionedFileSigtermAtTheWork", Change::NewVersionedFile, Ending::SignalAtTheWork},
    {"NewVersionedFileEndOfInputWithTheClick", Change::NewVersionedFile,
     Ending::EndOfInputWithTheClick},
};

INSTANTIATE_TEST_SUITE_P(Endings, KeyChangeEndHost, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& row) {
                             return row.param.name;
                         });

// --- Settings that cannot take the new file's path

enum class KeySetUp {
    // "changekey" of the EBICS type: a new versioned file beside the old.
    EbicsKeyChange,
    // "init" of the HBCI type on a new RDH-2 file, named with Browse in
    // place of the remembered one.
    HbciLetterInitNewFile,
    // "init" of the HBCI type on an existing RDH-2 file, chosen with Browse
    // in place of the remembered one.
    HbciLetterInitExistingFile,
};

struct SettingsCase {
    std::string name;
    KeySetUp setUp;
    bool writable;
};

void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

// The host runs as an unprivileged user (as the super-user it would write
// anywhere): the run folder with the key folder, the trace and the file
// chooser's stub is that user's; the settings file is the user's too when it
// may be written, else it lies read-only in a read-only folder.
class SettingsWriteHost : public PagedHostTest, public ::testing::WithParamInterface<SettingsCase> {
protected:
    void SetUp() override
    {
        const SettingsCase& c = GetParam();
        fs::create_directories(keys);
        fs::create_directories(bin);
        traceFile = runFolder / "trace.txt";
        ZsTest::RdhKeyFileOptions options;
        options.kind = c.setUp == KeySetUp::EbicsKeyChange ? RdhKind::Rdh2Ebics : RdhKind::Rdh2;
        options.password = kPassword;
        if (c.setUp != KeySetUp::HbciLetterInitNewFile) {
            file = ZsTest::writeRdhKeyFile(keys / "demo.key", options);
        }
        // The file chooser answers with demo.key: the existing file, or the
        // new file's name. The letter inits remember another name, so that
        // their set-up has to change the settings.
        std::ofstream(bin / "zenity")
            << "#!/bin/sh\necho '" << (keys / "demo.key").string() << "'\n";
        fs::permissions(bin / "zenity", fs::perms::owner_all);
        const fs::path remembered =
            keys / (c.setUp == KeySetUp::EbicsKeyChange ? "demo.key" : "other.key");
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        "\nRdhDiskPath=" + remembered.string() + "\n");
        page(c.setUp);
        // The host's standard error goes to the sandbox's folder.
        writeFile(settings.folder() / "stderr.txt", "");
        ASSERT_EQ(::chmod((settings.folder() / "stderr.txt").c_str(), 0666), 0);
        if (!c.writable) {
            ASSERT_EQ(::chmod(settings.folder().c_str(), 0755), 0);
            ASSERT_EQ(::chmod(settings.userFile().c_str(), 0444), 0);
            ASSERT_EQ(::chmod(settings.userFile().parent_path().c_str(), 0555), 0);
        }
    }

    void TearDown() override { ::chmod(settings.userFile().parent_path().c_str(), 0755); }

    void page(KeySetUp setUp)
    {
        if (setUp == KeySetUp::EbicsKeyChange) {
            parameters = bankPage(kEbicsSoftware, "changekey");
            parameters["ModeFlags"] = "GenerateUserDigSignKey";
            parameters["SecurityMethod"] = "X002/A005";
            parameters["TransactionDescription"] = b64("New keys");
            const std::string pem =
                writePrivateKeyPem(runFolder / "bank.pem", *file.bankSigningKey);
            parameters["BankSignature"] = b64(x002Signature(pem, signedParameterText(parameters)));
            return;
        }
        const ZsTest::TestRsaKey& bank =
            file.bankSigningKey != nullptr ? *file.bankSigningKey : ZsTest::rsaTestKey(1024);
        parameters = bankPage(kHbciSoftware, "init");
        parameters.insert({{"CommunicationAddress", "https://bank.example/init"},
                           {"ModeFlags", "SkipUserIniLetter"},
                           {"DiskType", "rdh2"},
                           {"SecurityMethod", "RDH2"},
                           {"BankSignKeyNumber", "1"},
                           {"BankSignKeyVersion", "1"},
                           {"BankSignKeyModulus", b64(bank.publicKey.getModulus())},
                           {"BankSignKeyExponent", b64(bank.publicKey.getExponent())}});
        const std::string pem = writePrivateKeyPem(runFolder / "bank.pem", bank);
        parameters["BankSignature"] = b64(iso9796Signature(pem, bank.publicKey.getModulus().size(),
                                                           initSignedParameterText(parameters)));
    }

    // The file the set-up makes its own: the key change's next version, the
    // letter init's file.
    fs::path setUpFile() const
    {
        return keys /
               (GetParam().setUp == KeySetUp::EbicsKeyChange ? "demo-V0002.key" : "demo.key");
    }

    fs::path runFolder = settings.folder() / "run";
    fs::path keys = runFolder / "keys";
    fs::path bin = runFolder / "bin";
    // The stub before the folders of the base's PATH, which the
    // unprivileged user may not enter.
    ZsTest::ScopedEnvironment stubPath{"PATH", pathWithoutLp(bin)};
    ZsTest::RdhKeyFile file;
};

TEST_P(SettingsWriteHost, ASetUpWhosePathCannotBeRememberedFailsAndTakesBackItsFile)
{
    const SettingsCase& c = GetParam();
    const bool existing = c.setUp == KeySetUp::HbciLetterInitExistingFile;
    const bool browses = c.setUp != KeySetUp::EbicsKeyChange;
    ZsTest::runUnprivileged(c.writable ? settings.folder() : runFolder, [&] {
        const KeyFolderState before = stateOf(keys, settings.userFile());
        std::vector<std::string> errors;
        bool browsed = false;
        const PagedRunEnd end = run([&](const Json::Value& shown) -> Answer {
            if (!buttonNamed(shown, "CreateNew").empty()) {
                return {existing ? "UseExisting" : "CreateNew", ""};
            }
            if (isRetryPage(shown) || shown["message"]["error"].asBool()) {
                errors.push_back(shown["message"]["text"].asString());
                return {"Cancel", ""};
            }
            if (!buttonNamed(shown, "Reject").empty()) {
                return {"Accept", ""};
            }
            const std::string entry =
                shown["editBox"]["visible"].asBool() ? shown["editBox"]["name"].asString() : "";
            if (entry == "NewPin") {
                return {"Next", kNewPassword};
            }
            if (entry == "Pin") {
                return {buttonNamed(shown, "Init").empty() ? "Next" : "Init", kPassword};
            }
            if (!entry.empty()) {
                return {}; // no other entry is expected
            }
            if (browses && !browsed && !buttonNamed(shown, "Browse").empty()) {
                browsed = true;
                return {"Browse", ""};
            }
            return {"Next", ""};
        });
        const std::string lastPage =
            end.pages.empty() ? std::string("no page") : end.pages.back().toStyledString();
        ASSERT_TRUE(end.posted) << lastPage;
        const std::string returnCode = Fields(end.result)["ReturnCode"];
        const std::string remembered = ZsTest::readTestFile(settings.userFile());
        const std::string traced = trace();
        if (c.writable) {
            EXPECT_EQ(returnCode, "0") << Fields(end.result)["ReturnMessage"];
            EXPECT_TRUE(errors.empty()) << errors.front();
            EXPECT_TRUE(fs::exists(setUpFile()));
            EXPECT_NE(remembered.find("RdhDiskPath=" + setUpFile().string() + "\n"),
                      std::string::npos)
                << remembered;
            return;
        }
        EXPECT_NE(returnCode, "0") << Fields(end.result)["ReturnMessage"];
        EXPECT_FALSE(errors.empty()) << "no error page; the last page:\n" << lastPage;
        if (!errors.empty()) {
            EXPECT_EQ(errors.back().rfind("Error accessing the file.", 0), 0u) << errors.back();
        }
        EXPECT_TRUE(tracesSettingsWriteError(traced, settings.userFile())) << traced;
        // A set-up on an existing file writes it before it remembers its
        // path; taking that back writes the old bytes again, so only the
        // key change's old file, which the change never writes, keeps its
        // identity.
        expectUnchanged(before, stateOf(keys, settings.userFile()),
                        c.setUp == KeySetUp::EbicsKeyChange);
    });
}

const SettingsCase kSettingsCases[] = {
    {"EbicsKeyChangeReadOnlySettings", KeySetUp::EbicsKeyChange, false},
    {"EbicsKeyChangeWritableSettings", KeySetUp::EbicsKeyChange, true},
    {"HbciLetterInitNewFileReadOnlySettings", KeySetUp::HbciLetterInitNewFile, false},
    {"HbciLetterInitNewFileWritableSettings", KeySetUp::HbciLetterInitNewFile, true},
    {"HbciLetterInitExistingFileReadOnlySettings", KeySetUp::HbciLetterInitExistingFile, false},
    {"HbciLetterInitExistingFileWritableSettings", KeySetUp::HbciLetterInitExistingFile, true},
};

INSTANTIATE_TEST_SUITE_P(Settings, SettingsWriteHost, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& row) {
                             return row.param.name;
                         });

} // namespace
