// A key-file set-up through the shipped `nativehost` that creates a new key
// file and then does not complete leaves nothing of that file behind, on
// every road by which the run can end: the medium refuses the page's
// security method once the file is written, the user rejects the bank key's
// hash, the browser closes the channel, the host gets a signal, or the
// set-up fails and the user retries and then cancels. The new file is named
// directly or through a symbolic link whose target does not exist yet
// (remembered, or chosen with Browse): the link stays a link, its target
// stays absent. The key folder, the link's target folder and the settings
// file keep their bytes.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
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
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace NativeServiceTest;

namespace {

const std::string kPassword = "demo.password";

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

// What an unfinished set-up must leave as it was.
struct Folders {
    std::vector<std::string> keys;
    std::vector<std::string> targets;
    std::string settings;

    bool operator==(const Folders&) const = default;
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
        const std::string name = isPkcs12File(c.medium) ? "demo.p12" : "demo.key";
        link = keys.path() / name;
        target = targets.path() / name;
        if (c.road != Road::NewFile) {
            std::filesystem::create_symlink(target, link);
        }
        // The remembered path: the new file, the link, or (Browse) a new
        // file beside the link that the user replaces by the link.
        const std::filesystem::path remembered =
            c.road == Road::BrowsedLink ? keys.path() / ("other" + link.extension().string())
                                        : link;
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
        return {folderListing(keys.path()), folderListing(targets.path()),
                ZsTest::readTestFile(settings.userFile())};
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

    const ZsTest::TestRsaKey& bankKey(Medium medium) const
    {
        switch (medium) {
        case Medium::Rdh1:
            return ZsTest::rsaTestKey(768);
        case Medium::Rdh10:
        case Medium::Pkcs12:
        case Medium::FourStore:
            return ZsTest::rsaTestKey(2048);
        case Medium::HbciRdh2:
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
        const ZsTest::TestRsaKey& bank = bankKey(c.medium);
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
        if (!letterInit) {
            // The init-soft type checks no bank signature; it refuses this
            // bank key when it writes it, after the file was created.
            if (!refusesMethod(c.ending)) {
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
               (c.setUp == SetUp::InitSoft && !refusesMethod(c.ending));
    }

    // The page where the run waits when the channel closes or the signal
    // comes: the hash page of a letter init, the error page of the
    // init-soft type's failed set-up (it has no hash page).
    static bool isWaitingPage(const CleanUpCase& c, const Json::Value& shown)
    {
        return c.setUp == SetUp::LetterInit ? !buttonNamed(shown, "Reject").empty()
                                            : isRetryPage(shown);
    }

    ZsTest::TempDir keys;
    ZsTest::TempDir targets;
    std::filesystem::path link;
    std::filesystem::path target;
};

// How the row's run went.
struct Outcome {
    ZsTools::ExitStatus exit;
    bool posted = false;
    Fields result;
    int errorPages = 0;
    std::vector<std::string> addedWhileWaiting;
    std::vector<std::string> addedAtSecondFailure;
    std::string errorText;
    std::vector<Json::Value> pages;
};

TEST_P(SetUpCleanUpHost, LeavesNoFileItCreatedNorRemovesTheLink)
{
    const CleanUpCase& c = GetParam();
    const Folders before = foldersNow();

    Outcome outcome;
    std::unique_ptr<ZsTools::NativeMessagingDriver> driver = startHost(settings);
    driver->send(startPluginEvent(parameters));
    bool browsed = false;
    bool stopped = false;
    bool sawWaitingPage = false;
    const bool waits = c.ending == Ending::EndOfInput || c.ending == Ending::Signal;
    const RunEnd end = readRun(*driver, [&](const Json::Value& shown) {
        if (!shown["button1"]["visible"].asBool()) {
            return true; // a status page
        }
        outcome.pages.push_back(shown);
        if (isWaitingPage(c, shown) && !sawWaitingPage) {
            sawWaitingPage = true;
            outcome.addedWhileWaiting = addedSince(before);
            if (waits) {
                stopped = true;
                return false;
            }
        }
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
            a = {c.ending == Ending::Reject ? "Reject" : "Accept", ""};
        } else if (isRetryPage(shown)) {
            ++outcome.errorPages;
            outcome.errorText = shown["message"]["text"].asString();
            if (retries(c.ending) && outcome.errorPages == 1) {
                a = {"Retry", ""};
            } else {
                if (outcome.errorPages == 2) {
                    outcome.addedAtSecondFailure = addedSince(before);
                }
                a = {"Cancel", ""};
            }
        } else if (entry == "NewPin") {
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
    if (c.ending == Ending::Signal && stopped) {
        ASSERT_EQ(::kill(driver->pid(), c.signal), 0);
    }
    driver->closeInput();
    while (driver->receive()) {
    }
    outcome.exit = driver->waitForExit();

    const std::string lastPage =
        outcome.pages.empty() ? std::string("no page") : outcome.pages.back().toStyledString();
    // The host ends every road, a signal among them, as after end of input.
    EXPECT_TRUE(outcome.exit.isExitCode(0)) << outcome.exit.describe();
    if (waits || c.ending == Ending::Reject) {
        // The run had created its file when it stopped, so the clean-up has
        // something to remove.
        ASSERT_TRUE(sawWaitingPage) << lastPage;
        EXPECT_EQ(outcome.addedWhileWaiting.size(), 1u) << listedNames(outcome.addedWhileWaiting);
    }
    if (waits) {
        ASSERT_TRUE(stopped) << lastPage;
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

    const Folders after = foldersNow();
    EXPECT_TRUE(after.keys == before.keys) << "key folder before:\n"
                                           << listedNames(before.keys) << "after:\n"
                                           << listedNames(after.keys);
    EXPECT_TRUE(after.targets == before.targets) << "link's target folder after:\n"
                                                 << listedNames(after.targets);
    EXPECT_EQ(after.settings, before.settings);
    if (c.road != Road::NewFile) {
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
    }
}

// Whether the run can end that way on a new medium of that kind. The
// init-soft type shows no hash page, so it has no Reject (its run waits on
// the error page of the failed set-up instead). The EBICS media take every
// EBICS security method, and any other is refused before a file is written,
// so no method is refused after the create.
bool exists(SetUp setUp, Medium medium, Ending ending)
{
    if (setUp == SetUp::InitSoft && ending == Ending::Reject) {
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
                if (!exists(setUp, medium, ending)) {
                    continue;
                }
                for (const auto& [road, roadName] : roads) {
                    cases.push_back({std::string(setUpName) + mediumName + endingName + roadName,
                                     medium, setUp, ending, road});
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
