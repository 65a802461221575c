// A key-file set-up through the shipped `nativehost` that creates a new key
// file and then does not complete leaves nothing of that file behind, on
// every road by which the run can end: the medium refuses the page's
// security method once the file is written, the user rejects the bank key's
// hash, the browser closes the channel, the host gets a signal, or the
// set-up fails and the user retries and then cancels. The new file is named
// directly or through a symbolic link whose target does not exist yet
// (remembered, or chosen with Browse): the link stays a link, its target
// stays absent. The key folder, the link's target folder and the settings
// file keep their bytes, and every file that stood there before is still the
// same file (never written again with its own bytes).
//
// Beside the run's own file, files of others: another program writes the
// name the new-file page gave while the run waits for the password, or
// after a create that the full file system let write nothing; that file is
// not the run's, and the run leaves it as that program wrote it. And the end
// of the run while the set-up generates the user keys: once it has come,
// nothing more reaches the key folder or the settings.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "FullFileSystem.h"
#include "HostEvents.h"

#include "Common/Values/ByteArray.h"
#include "support/HbciPeer.h"
#include "support/OpensslCli.h"
#include "support/Rdh1KeyFileMaker.h"
#include "support/RsaKeyMaker.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/x509.h>

#include <signal.h>

#include <algorithm>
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

namespace {

const std::string kPassword = "demo.password";

// How long a host that got a signal may take to end by itself: far above
// any honest run, the longest key generation included.
constexpr std::chrono::seconds kWatchdog{60};

enum class Medium { HbciRdh2, Rdh10, Rdh1, Ebics, Pkcs12, FourStore };
enum class SetUp { LetterInit, InitSoft };
enum class Ending {
    // The page names a security method the medium does not take: the medium
    // is written, then refused; Cancel on the error page.
    MethodRefused,
    // The same, then Retry runs the whole set-up again to the same refusal,
    // then Cancel.
    MethodRefusedThenRetryThenCancel,
    // Reject on the bank key's hash page.
    Reject,
    // The browser closes the channel while the run waits.
    EndOfInput,
    // The host gets a signal while the run waits.
    Signal,
    // The medium refuses a bank key at set-up time; Retry runs the whole
    // set-up again to the same failure, then Cancel.
    FailedSetUpThenRetryThenCancel,
    // Another program writes the name the new-file page gave (the EBICS
    // media claim it with an empty file, the HBCI media name it only) while
    // the first password page waits; the create then refuses the name, and
    // the run ends on that refusal page: by Cancel; by Retry, which sets up
    // a free name and ends there (Reject on the hash page of a letter init,
    // Cancel after the init-soft type's failed set-up); by the end of the
    // input; by a signal.
    OtherWritesNameThenCancel,
    OtherWritesNameThenRetry,
    OtherWritesNameThenEndOfInput,
    OtherWritesNameThenSignal,
    // The key folder lies on a full file system: the create fails before
    // it wrote a byte; while its error page waits another program writes
    // the name; Cancel.
    FullDiskThenOtherWritesName,
    // The signal or the end of the input comes while the set-up generates
    // the user keys.
    SignalDuringKeyGeneration,
    EndOfInputDuringKeyGeneration,
};
enum class Road { NewFile, Link, BrowsedLink };

bool refusesMethod(Ending ending)
{
    return ending == Ending::MethodRefused || ending == Ending::MethodRefusedThenRetryThenCancel;
}

bool retries(Ending ending)
{
    return ending == Ending::MethodRefusedThenRetryThenCancel ||
           ending == Ending::FailedSetUpThenRetryThenCancel;
}

bool otherWritesName(Ending ending)
{
    return ending == Ending::OtherWritesNameThenCancel ||
           ending == Ending::OtherWritesNameThenRetry ||
           ending == Ending::OtherWritesNameThenEndOfInput ||
           ending == Ending::OtherWritesNameThenSignal;
}

bool duringKeyGeneration(Ending ending)
{
    return ending == Ending::SignalDuringKeyGeneration ||
           ending == Ending::EndOfInputDuringKeyGeneration;
}

bool endsBySignal(Ending ending)
{
    return ending == Ending::Signal || ending == Ending::OtherWritesNameThenSignal ||
           ending == Ending::SignalDuringKeyGeneration;
}

// The run stops at a page and waits for the signal or the end of the input.
bool waitsForTheEnd(Ending ending)
{
    return endsBySignal(ending) || ending == Ending::EndOfInput ||
           ending == Ending::OtherWritesNameThenEndOfInput ||
           ending == Ending::EndOfInputDuringKeyGeneration;
}

struct CleanUpCase {
    std::string name;
    Medium medium;
    SetUp setUp;
    Ending ending;
    Road road;
    int signal = SIGTERM;
};

void PrintTo(const CleanUpCase& c, std::ostream* out)
{
    *out << c.name;
}

bool isPkcs12File(Medium medium)
{
    return medium == Medium::Pkcs12;
}

bool isEbicsType(Medium medium)
{
    return medium == Medium::Ebics || medium == Medium::Pkcs12 || medium == Medium::FourStore;
}

// A modulus no key-file medium holds (16 bytes, odd).
const std::string kShortModulus("\xC3\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x27",
                                16);

// What another program writes at the name the run was given.
const std::string kOtherProgramsBytes = "another program's file\n";

// What an unfinished set-up must leave as it was: the entries with their
// bytes, and which file each one is.
struct Folders {
    std::vector<std::string> keys;
    std::vector<std::string> targets;
    std::map<std::string, FileIdentity> keyIdentities;
    std::map<std::string, FileIdentity> targetIdentities;
    std::string settings;
    FileIdentity settingsIdentity;
};

// The entries of `now` that `before` did not have.
std::vector<std::string> added(const std::vector<std::string>& before,
                               const std::vector<std::string>& now)
{
    std::vector<std::string> more;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(more));
    return more;
}

// The posted field, empty when the result has none.
std::string field(const Fields& result, const std::string& name)
{
    const auto found = result.find(name);
    return found == result.end() ? std::string() : found->second;
}

class SetUpCleanUpHost : public PagedHostTest, public ::testing::WithParamInterface<CleanUpCase> {
protected:
    void SetUp() override
    {
        const CleanUpCase& c = GetParam();
        settings.writeMachineFile(keyFileMachineSettings(ZsTest::rsaTestKey(2048)));
        keyFolder = keys.path();
        if (c.ending == Ending::FullDiskThenOtherWritesName) {
            fullDisk.emplace(keys.path(), "keys");
            ASSERT_EQ(fullDisk->failure(), "");
            keyFolder = fullDisk->folder();
        }
        const std::string extension = isPkcs12File(c.medium) ? ".p12" : ".key";
        // The remembered name: one the user used before, or for the full
        // file system a new one.
        const std::string stem = fullDisk ? "new" : "demo";
        link = keyFolder / (stem + extension);
        target = targets.path() / (stem + extension);
        // The EBICS media claim the first free version of the remembered
        // name; the HBCI media take the name itself (through the link).
        givenName = isEbicsType(c.medium) ? keyFolder / (stem + "-V0001" + extension) : link;
        if (c.road != Road::NewFile) {
            std::filesystem::create_symlink(target, link);
        }
        // The remembered path: the new file, the link, or (Browse) a new
        // file beside the link that the user replaces by the link.
        const std::filesystem::path remembered =
            c.road == Road::BrowsedLink ? keyFolder / ("other" + extension) : link;
        writeUserSettings(settings,
                          "TraceFile=" + traceFile.string() + "\n" +
                              (isPkcs12File(c.medium) ? "Pkcs12DiskPath=" : "RdhDiskPath=") +
                              remembered.string() + "\nPrintFile=" + printFile.string() + "\n");
        // The file chooser answers with the link, the print chooser with its
        // first row.
        const std::filesystem::path zenity = tools.path() / "zenity";
        std::ofstream(zenity) << "#!/bin/sh\ncase \"$*\" in *--file-selection*) echo '"
                              << link.string() << "'; exit 0;; esac\ncat >/dev/null\necho 1\n";
        std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
        page(c);
    }

    Folders foldersNow() const
    {
        return {folderListing(keyFolder),
                folderListing(targets.path()),
                folderIdentities(keyFolder),
                folderIdentities(targets.path()),
                ZsTest::readTestFile(settings.userFile()),
                fileIdentity(settings.userFile())};
    }

    // Another program writes its bytes at the name the run was given, in
    // place of the run's empty claim or as a new file (through the link).
    void writeGivenNameAsAnotherProgram()
    {
        writeFile(givenName, kOtherProgramsBytes);
        otherProgramsFile = fileIdentity(givenName);
    }

    // The entries the run has added to both folders so far.
    std::vector<std::string> addedSince(const Folders& before) const
    {
        const Folders now = foldersNow();
        std::vector<std::string> more = added(before.keys, now.keys);
        for (const std::string& entry : added(before.targets, now.targets)) {
            more.push_back("target " + entry);
        }
        return more;
    }

    // The bank's key. The HBCI media make the user keys as long as it is:
    // for a row that ends during the key generation, the longest that the
    // medium and the page take, so that the generation lasts.
    static const ZsTest::TestRsaKey& bankKey(const CleanUpCase& c)
    {
        const bool longKeys = duringKeyGeneration(c.ending);
        switch (c.medium) {
        case Medium::Rdh1:
            return ZsTest::rsaTestKey(768);
        case Medium::Rdh10:
            // The page takes no longer key: 512 Base64 characters.
            return ZsTest::rsaTestKey(longKeys ? 3072 : 2048);
        case Medium::Pkcs12:
        case Medium::FourStore:
            return ZsTest::rsaTestKey(2048);
        case Medium::HbciRdh2:
            return ZsTest::rsaTestKey(longKeys ? 2048 : 1024);
        case Medium::Ebics:
            break;
        }
        return ZsTest::rsaTestKey(1024);
    }

    // The security method of the page: one the medium takes, or for
    // MethodRefused one of another medium type.
    static std::string securityMethod(Medium medium, bool refused)
    {
        switch (medium) {
        case Medium::HbciRdh2:
            return refused ? "RDH10" : "RDH2";
        case Medium::Rdh10:
            return refused ? "RDH2" : "RDH10";
        case Medium::Rdh1:
            return refused ? "RDH10" : "RDH1";
        case Medium::Ebics:
            return refused ? "RDH10" : "X002/A005";
        case Medium::Pkcs12:
        case Medium::FourStore:
            break;
        }
        return refused ? "RDH10" : "X002/A006";
    }

    static std::string diskType(Medium medium)
    {
        switch (medium) {
        case Medium::Rdh10:
            return "rdh10";
        case Medium::Rdh1:
            return "rdh1";
        case Medium::Pkcs12:
            return "pkcs12";
        case Medium::HbciRdh2:
        case Medium::Ebics:
        case Medium::FourStore:
            break;
        }
        return "rdh2";
    }

    // The bank's signature over the init parameters, as the medium's
    // security method verifies it.
    std::string bankSignature(Medium medium, const ZsTest::TestRsaKey& bank) const
    {
        const std::string text = initSignedParameterText(parameters);
        const std::string pem = writePrivateKeyPem(dir.path() / "bank.pem", bank);
        switch (medium) {
        case Medium::HbciRdh2:
            return iso9796Signature(pem, bank.publicKey.getModulus().size(), text);
        case Medium::Rdh10:
            return ZsTest::opensslOutput({"dgst", "-sha256", "-sign", pem, "-sigopt",
                                          "rsa_padding_mode:pss", "-sigopt", "rsa_pss_saltlen:32",
                                          "-binary"},
                                         text);
        case Medium::Rdh1:
            return HbciPeer::iso9796p1Sign(bank.privateKey, SecurityApi::ByteArray(text))
                .toStdString();
        case Medium::Ebics:
        case Medium::Pkcs12:
        case Medium::FourStore:
            break;
        }
        return x002Signature(pem, text);
    }

    // The page of the row's type for the test access (280:12345678/USER1).
    void page(const CleanUpCase& c)
    {
        const bool letterInit = c.setUp == SetUp::LetterInit;
        const std::string type = isEbicsType(c.medium)
                                     ? "application/x-quenor-sealkit-ebics-software"
                                     : "application/x-quenor-sealkit-hbci-software";
        parameters = bankPage(letterInit ? type : "application/x-quenor-sealkit-init-soft",
                              letterInit ? "init" : "");
        const ZsTest::TestRsaKey& bank = bankKey(c);
        std::string flags = "SkipUserIniLetter";
        if (c.medium == Medium::FourStore) {
            flags += ",RequireUserSignKeyCertificate";
        }
        parameters.insert({{"CommunicationAddress", "https://bank.example/init"},
                           {"ModeFlags", flags},
                           {"DiskType", diskType(c.medium)},
                           {"SecurityMethod", securityMethod(c.medium, refusesMethod(c.ending))},
                           {"UserName", b64("Anna Muster")},
                           {"UserEmail", b64("anna@example.org")},
                           {"BankSignKeyNumber", "1"},
                           {"BankSignKeyVersion", "1"},
                           {"BankSignKeyModulus", b64(bank.publicKey.getModulus())},
                           {"BankSignKeyExponent", b64(bank.publicKey.getExponent())}});
        if (duringKeyGeneration(c.ending) && isEbicsType(c.medium)) {
            // The EBICS media make user keys of the lengths the page asks:
            // long ones, which take a while.
            parameters.insert(
                {{"NewUserSignKeyBitLength", "3072"}, {"NewUserDigSignKeyBitLength", "3072"}});
        }
        if (!letterInit) {
            // The init-soft type checks no bank signature; it refuses this
            // bank key when it writes it, after the file was created.
            if (refusesBankKey(c)) {
                parameters["BankSignKeyModulus"] = refusedModulus(c.medium);
            }
            return;
        }
        if (refusesBankKey(c)) {
            // Signed by the bank, refused by the medium when it is written.
            parameters.insert({{"BankCiphKeyNumber", "1"},
                               {"BankCiphKeyVersion", "1"},
                               {"BankCiphKeyModulus", refusedModulus(c.medium)},
                               {"BankCiphKeyExponent", "AQAB"}});
        }
        parameters["BankSignature"] = b64(bankSignature(c.medium, bank));
    }

    // A bank key modulus the set-up refuses: the RDH-1 record pads every
    // number to 128 bytes and takes a shorter one, but none longer; the
    // other media can use no 16-byte key.
    static std::string refusedModulus(Medium medium)
    {
        return medium == Medium::Rdh1 ? b64(ZsTest::rsaTestKey(2048).publicKey.getModulus())
                                      : b64(kShortModulus);
    }

    static bool refusesBankKey(const CleanUpCase& c)
    {
        return c.ending == Ending::FailedSetUpThenRetryThenCancel ||
               (c.setUp == SetUp::InitSoft && !refusesMethod(c.ending) &&
                !duringKeyGeneration(c.ending));
    }

    // The status of the step that generates the user keys: the PKCS#12
    // media make them with the file, the others when the set-up writes its
    // records.
    static std::string keyGenerationStatus(const CleanUpCase& c)
    {
        if (c.medium == Medium::Pkcs12 || c.medium == Medium::FourStore) {
            return "Creating key file...";
        }
        return c.setUp == SetUp::LetterInit ? "Setting up key file..."
                                            : "Setting up signature card...";
    }

    // The page where the run waits when the channel closes or the signal
    // comes: the status page of the key generation; the refusal of the name
    // another program wrote; else the hash page of a letter init, the error
    // page of the init-soft type's failed set-up (it has no hash page).
    static bool isWaitingPage(const CleanUpCase& c, const Json::Value& shown)
    {
        if (duringKeyGeneration(c.ending)) {
            return !shown["button1"]["visible"].asBool() &&
                   shown["statusMessage"]["text"].asString() == keyGenerationStatus(c);
        }
        if (otherWritesName(c.ending)) {
            return isRetryPage(shown);
        }
        return c.setUp == SetUp::LetterInit ? !buttonNamed(shown, "Reject").empty()
                                            : isRetryPage(shown);
    }

    ZsTest::TempDir keys;
    ZsTest::TempDir targets;
    // Unmounted before `keys` goes.
    std::optional<FullFileSystem> fullDisk;
    std::filesystem::path keyFolder;
    std::filesystem::path link;
    std::filesystem::path target;
    // The name the new-file page gives, and the file another program wrote
    // there.
    std::filesystem::path givenName;
    std::optional<FileIdentity> otherProgramsFile;
};

// How the row's run went.
struct Outcome {
    ZsTools::ExitStatus exit;
    bool posted = false;
    Fields result;
    int errorPages = 0;
    std::vector<std::string> addedWhileWaiting;
    std::vector<std::string> addedAtFirstFailure;
    std::vector<std::string> addedAtSecondFailure;
    std::string firstErrorText;
    std::string errorText;
    // A hash page shown before the create refused the name another program
    // wrote: the run went on over that program's file.
    bool hashPageOverOthersFile = false;
    std::vector<Json::Value> pages;
};

// The entries that hold bytes: the run's own empty claim of a name is none.
std::vector<std::string> withBytes(const std::vector<std::string>& entries)
{
    std::vector<std::string> written;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(written),
                 [](const std::string& entry) {
                     return entry.size() < 3 || entry.compare(entry.size() - 3, 3, " = ") != 0;
                 });
    return written;
}

void expectSameFolders(const Folders& after, const Folders& expected)
{
    EXPECT_TRUE(after.keys == expected.keys) << "key folder expected:\n"
                                             << listedNames(expected.keys) << "after:\n"
                                             << listedNames(after.keys);
    EXPECT_TRUE(after.targets == expected.targets) << "link's target folder after:\n"
                                                   << listedNames(after.targets);
    EXPECT_EQ(after.keyIdentities, expected.keyIdentities)
        << "a file of the key folder was replaced";
    EXPECT_EQ(after.targetIdentities, expected.targetIdentities)
        << "a file of the link's target folder was replaced";
    EXPECT_EQ(after.settings, expected.settings);
    EXPECT_EQ(after.settingsIdentity, expected.settingsIdentity)
        << "the settings file was written again";
}

TEST_P(SetUpCleanUpHost, LeavesNoFileItCreatedNorRemovesTheLink)
{
    const CleanUpCase& c = GetParam();
    const Folders before = foldersNow();
    // What the run must leave: the folders as they were, with the file
    // another program wrote meanwhile.
    std::optional<Folders> withOthersFile;

    Outcome outcome;
    std::unique_ptr<ZsTools::NativeMessagingDriver> driver = startHost(settings);
    driver->send(startPluginEvent(parameters));
    bool browsed = false;
    bool stopped = false;
    bool sawWaitingPage = false;
    const bool waits = waitsForTheEnd(c.ending);
    const RunEnd end = readRun(*driver, [&](const Json::Value& shown) {
        if (isWaitingPage(c, shown) && !sawWaitingPage) {
            sawWaitingPage = true;
            outcome.addedWhileWaiting = addedSince(before);
            if (isRetryPage(shown) && outcome.errorPages == 0) {
                outcome.firstErrorText = shown["message"]["text"].asString();
            }
            if (waits) {
                stopped = true;
                return false;
            }
        }
        if (!shown["button1"]["visible"].asBool()) {
            return true; // a status page
        }
        outcome.pages.push_back(shown);
        Answer a{"Next", ""};
        const std::string entry =
            shown["editBox"]["visible"].asBool() ? shown["editBox"]["name"].asString() : "";
        if (!buttonNamed(shown, "CreateNew").empty()) {
            a = {"CreateNew", ""};
        } else if (!buttonNamed(shown, "Browse").empty() && c.road == Road::BrowsedLink &&
                   !browsed) {
            browsed = true;
            a = {"Browse", ""};
        } else if (!buttonNamed(shown, "Reject").empty()) {
            if (otherWritesName(c.ending) && outcome.errorPages == 0) {
                outcome.hashPageOverOthersFile = true;
            }
            a = {c.ending == Ending::Reject || otherWritesName(c.ending) ? "Reject" : "Accept", ""};
        } else if (isRetryPage(shown)) {
            ++outcome.errorPages;
            outcome.errorText = shown["message"]["text"].asString();
            if (outcome.errorPages == 1) {
                outcome.firstErrorText = outcome.errorText;
                outcome.addedAtFirstFailure = addedSince(before);
            }
            if (c.ending == Ending::FullDiskThenOtherWritesName && outcome.errorPages == 1) {
                fullDisk->makeRoom();
                writeGivenNameAsAnotherProgram();
                withOthersFile = foldersNow();
            }
            if ((retries(c.ending) || c.ending == Ending::OtherWritesNameThenRetry) &&
                outcome.errorPages == 1) {
                a = {"Retry", ""};
            } else {
                if (outcome.errorPages == 2) {
                    outcome.addedAtSecondFailure = addedSince(before);
                }
                a = {"Cancel", ""};
            }
        } else if (entry == "NewPin") {
            if (otherWritesName(c.ending) && !otherProgramsFile) {
                // The name as the new-file page left it: the EBICS media's
                // empty claim, nothing yet for the HBCI media.
                EXPECT_EQ(withBytes(addedSince(before)), std::vector<std::string>());
                writeGivenNameAsAnotherProgram();
                withOthersFile = foldersNow();
            }
            a = {"Next", kPassword};
        } else if (entry == "UserId") {
            a = {"Init", "USER1"};
        } else if (!entry.empty()) {
            return false; // no other entry is expected
        }
        const std::string button = buttonNamed(shown, a.button);
        if (button.empty()) {
            return false;
        }
        driver->send(buttonClick(button, a.typed));
        return true;
    });
    outcome.posted = end.posted;
    outcome.result = end.result;
    if (stopped && endsBySignal(c.ending)) {
        ASSERT_EQ(::kill(driver->pid(), c.signal), 0);
        // The input stays open: only the signal can end the run.
        outcome.exit = awaitHostEnd(*driver, kWatchdog);
    } else {
        driver->closeInput();
        while (driver->receive()) {
        }
        outcome.exit = driver->waitForExit();
    }

    const std::string lastPage =
        outcome.pages.empty() ? std::string("no page") : outcome.pages.back().toStyledString();
    // The host ends every road, a signal among them, as after end of input.
    EXPECT_TRUE(outcome.exit.isExitCode(0)) << outcome.exit.describe();
    if (c.ending == Ending::EndOfInput || c.ending == Ending::Signal ||
        c.ending == Ending::Reject) {
        // The run had created its file when it stopped, so the clean-up has
        // something to remove.
        ASSERT_TRUE(sawWaitingPage) << lastPage;
        EXPECT_EQ(outcome.addedWhileWaiting.size(), 1u) << listedNames(outcome.addedWhileWaiting);
    }
    if (otherWritesName(c.ending)) {
        ASSERT_TRUE(otherProgramsFile) << "no password page came";
        // No writer writes over a file it did not make.
        EXPECT_FALSE(outcome.hashPageOverOthersFile)
            << "the run went on over the other program's file";
        EXPECT_NE(outcome.firstErrorText.find("Error while accessing key file"), std::string::npos)
            << outcome.firstErrorText;
        if (c.ending == Ending::OtherWritesNameThenRetry) {
            // The second pass ends on the failed set-up (init-soft) or by
            // Reject; it ran on a name of its own.
            EXPECT_EQ(outcome.errorPages, c.setUp == SetUp::InitSoft ? 2 : 1);
        }
    }
    if (waits) {
        ASSERT_TRUE(stopped) << lastPage << "\nresult: " << field(outcome.result, "ReturnCode")
                             << " " << field(outcome.result, "ReturnMessage");
        EXPECT_NE(lastLine(trace()).find("Stopping Zantrel-Sign service"), std::string::npos)
            << lastLine(trace());
    } else {
        ASSERT_TRUE(outcome.posted) << lastPage;
        EXPECT_EQ(field(outcome.result, "ReturnCode"), "101")
            << field(outcome.result, "ReturnMessage");
    }
    if (refusesMethod(c.ending)) {
        EXPECT_EQ(outcome.errorPages, retries(c.ending) ? 2 : 1);
        EXPECT_NE(outcome.errorText.find("Error while accessing key file"), std::string::npos)
            << outcome.errorText;
    }
    if (retries(c.ending)) {
        ASSERT_EQ(outcome.errorPages, 2) << lastPage;
        // The second pass reuses or replaces the first pass's file, never
        // adds another beside it.
        EXPECT_LE(outcome.addedAtSecondFailure.size(), 1u)
            << listedNames(outcome.addedAtSecondFailure);
        for (const std::string& entry : outcome.addedAtSecondFailure) {
            EXPECT_EQ(entry.find("-V0002"), std::string::npos) << entry.substr(0, 40);
        }
    }
    if (c.ending == Ending::FullDiskThenOtherWritesName) {
        EXPECT_EQ(outcome.errorPages, 1);
        // Nothing the create began holds a byte.
        EXPECT_EQ(withBytes(outcome.addedAtFirstFailure), std::vector<std::string>())
            << listedNames(outcome.addedAtFirstFailure);
        ASSERT_TRUE(otherProgramsFile) << lastPage;
    }

    if (otherProgramsFile) {
        ASSERT_TRUE(withOthersFile);
        expectSameFolders(foldersNow(), *withOthersFile);
        EXPECT_EQ(withOthersFile->settings, before.settings);
        const std::string bytes = ZsTest::readTestFile(givenName);
        EXPECT_TRUE(bytes == kOtherProgramsBytes)
            << givenName << " holds " << bytes.size() << " bytes of other content";
        EXPECT_EQ(fileIdentity(givenName), *otherProgramsFile) << givenName;
    } else {
        expectSameFolders(foldersNow(), before);
    }
    if (c.road != Road::NewFile) {
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
        // The link's target is the other program's file where it wrote
        // through the link, else absent.
        const bool othersTarget = otherProgramsFile && givenName == link;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(target)), othersTarget);
    }
}

// Whether the run can end that way on a new medium of that kind. The
// init-soft type shows no hash page, so it has no Reject (its run waits on
// the error page of the failed set-up instead). The EBICS media take every
// EBICS security method, and any other is refused before a file is written,
// so no method is refused after the create.
//
// A name another program wrote is refused by the create, before the method
// refusal, the hash page or the set-up come; those endings come only on the
// second pass after Retry (OtherWritesNameThenRetry). The full file system
// holds the key folder, where a new file is named directly: through a link
// the write lands elsewhere. The RDH-1 medium makes user keys of 768 bits,
// in a few milliseconds, too short a time for the end to come surely
// before the set-up is complete.
bool exists(SetUp setUp, Medium medium, Ending ending, Road road)
{
    if (setUp == SetUp::InitSoft && ending == Ending::Reject) {
        return false;
    }
    if (ending == Ending::FullDiskThenOtherWritesName && road != Road::NewFile) {
        return false;
    }
    if (duringKeyGeneration(ending) && medium == Medium::Rdh1) {
        return false;
    }
    return !(isEbicsType(medium) && refusesMethod(ending));
}

// Every road on which a set-up can end unfinished, for every medium its type
// sets up: the init-soft type sets up HBCI files only (no EBICS, PKCS#12 or
// four-store medium).
std::vector<CleanUpCase> cleanUpCases()
{
    const std::pair<Medium, const char*> media[] = {
        {Medium::HbciRdh2, "HbciRdh2"}, {Medium::Rdh10, "Rdh10"},
        {Medium::Rdh1, "Rdh1"},         {Medium::Ebics, "Ebics"},
        {Medium::Pkcs12, "Pkcs12"},     {Medium::FourStore, "FourStore"},
    };
    const std::pair<SetUp, const char*> setUps[] = {{SetUp::LetterInit, "LetterInit"},
                                                    {SetUp::InitSoft, "InitSoft"}};
    const std::pair<Ending, const char*> endings[] = {
        {Ending::MethodRefused, "MethodRefused"},
        {Ending::MethodRefusedThenRetryThenCancel, "RetryAfterMethodRefused"},
        {Ending::Reject, "Reject"},
        {Ending::EndOfInput, "EndOfInput"},
        {Ending::Signal, "Sigterm"},
        {Ending::FailedSetUpThenRetryThenCancel, "RetryAfterFailedSetUp"},
        {Ending::OtherWritesNameThenCancel, "OtherWritesNameThenCancel"},
        {Ending::OtherWritesNameThenRetry, "OtherWritesNameThenRetry"},
        {Ending::OtherWritesNameThenEndOfInput, "OtherWritesNameThenEndOfInput"},
        {Ending::OtherWritesNameThenSignal, "OtherWritesNameThenSigterm"},
        {Ending::FullDiskThenOtherWritesName, "FullDiskThenOtherWritesName"},
        {Ending::SignalDuringKeyGeneration, "SigtermDuringKeyGeneration"},
        {Ending::EndOfInputDuringKeyGeneration, "EndOfInputDuringKeyGeneration"},
    };
    const std::pair<Road, const char*> roads[] = {
        {Road::NewFile, "New"}, {Road::Link, "Link"}, {Road::BrowsedLink, "BrowsedLink"}};
    std::vector<CleanUpCase> cases;
    for (const auto& [setUp, setUpName] : setUps) {
        for (const auto& [medium, mediumName] : media) {
            if (setUp == SetUp::InitSoft && isEbicsType(medium)) {
                continue;
            }
            for (const auto& [ending, endingName] : endings) {
                for (const auto& [road, roadName] : roads) {
                    if (exists(setUp, medium, ending, road)) {
                        cases.push_back(
                            {std::string(setUpName) + mediumName + endingName + roadName, medium,
                             setUp, ending, road});
                    }
                }
            }
        }
    }
    // The other signals that end a host, on one medium.
    const std::pair<int, const char*> signals[] = {{SIGHUP, "Sighup"}, {SIGINT, "Sigint"}};
    for (const auto& [signal, signalName] : signals) {
        cases.push_back({std::string("LetterInitHbciRdh2") + signalName + "New", Medium::HbciRdh2,
                         SetUp::LetterInit, Ending::Signal, Road::NewFile, signal});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Roads, SetUpCleanUpHost, ::testing::ValuesIn(cleanUpCases()),
                         [](const ::testing::TestParamInfo<CleanUpCase>& row) {
                             return row.param.name;
                         });

} // namespace
