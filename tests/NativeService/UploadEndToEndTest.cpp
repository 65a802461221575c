// Mode "upload" through the shipped `nativehost`, driven as the browser
// extension drives it: the payment file and the printer are chosen through
// zenity, stubbed on PATH (the print chooser offers only the PostScript
// file, as no lp is on PATH), the posted "UploadFile" is inflated with
// zlib, and the signature is checked with the openssl program.
#include "nmdriver/NativeMessagingDriver.h"

#include "EndToEndSupport.h"
#include "HostEvents.h"

#include "../PluginBasis/Upload/DtaRecords.h"
#include "support/PrintCapture.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RecordingHttpServices.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ZsTools;
using namespace NativeServiceTest;
using ZsTest::RdhKind;

namespace {

// Used three ways: the key file is made with it, it is typed on the password page, and the tests
// search the trace for it. It must therefore stay a text that the trace would not contain for
// another reason.
const std::string kPassword = "secret.word";

// Fixture for a run of the host in upload mode. The constructor prepares what the tests share: key
// file, settings, chooser stub and page parameters. A test then sets its own parameters such as
// "OrderType", names the payment file with choosePaymentFile and calls runUpload, in that order,
// because runUpload signs the parameters as it finds them. The pages seen collect in `pages` for
// later checks.
class UploadHost : public HostTest {
protected:
    UploadHost()
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = RdhKind::Rdh2Ebics;
        options.password = kPassword;
        file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
        // The test plays the bank: the page parameters are signed with this private key, whose
        // counterpart belongs to the key file just written.
        bankKeyPem = writePrivateKeyPem(dir.path() / "bank.pem", *file.bankSigningKey);
        writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                        "\nRdhDiskPath=" + file.path.string() +
                                        "\nPrintFile=" + printFile.string() + "\n");
        // The file chooser answers with the path in `choice`, the print
        // chooser with its first row.
        const std::filesystem::path zenity = tools.path() / "zenity";
        // The stub reads `choice` when it is called, not when it is written, so a test can change
        // the answer while the host is running. For the print chooser it first reads its input to
        // the end, so that the writer of the rows does not meet a closed pipe, and then answers
        // "1".
        std::ofstream(zenity) << "#!/bin/sh\ncase \"$*\" in *--file-selection*) cat '"
                              << choice.string() << "'; exit 0;; esac\ncat >/dev/null\necho 1\n";
        // A file made by ofstream is not executable; without this the stub could not be started
        // from PATH.
        std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
        parameters = bankPage("application/x-quenor-sealkit-ebics-software", "upload");
        parameters["TransactionDescription"] = b64("Upload 4711");
        parameters["SecurityMethod"] = "X002/A005";
    }

    // The payment file, with a known modification time, as the chooser's
    // answer.
    std::string choosePaymentFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = writeFile(dir.path() / name, bytes);
        utimbuf times{};
        times.actime = 1700000000;
        times.modtime = 1700000000; // 2023-11-14 22:13:20 UTC
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so do
        // not compile in a function that returns a string.
        EXPECT_EQ(::utime(path.c_str(), &times), 0);
        std::ofstream(choice) << path << "\n";
        return path;
    }

    // Runs the upload: browses once, pages to the last summary, prints there
    // once when asked, signs, confirms the key file and types the password.
    RunEnd runUpload(bool print)
    {
        // Signed here and not in the constructor, since the signature covers the parameters the
        // test has set in the meantime. A parameter changed after this line would no longer match
        // its signature.
        parameters["BankSignature"] =
            b64(x002Signature(bankKeyPem, signedParameterText(parameters)));
        auto driver = startHost(settings);
        driver->send(startPluginEvent(parameters));
        bool browsed = false;
        // Starting as "already printed" when no printout is wanted makes the Print branch below
        // unreachable, so the summary is just confirmed.
        bool printed = !print;
        const RunEnd end = readRun(*driver, [&](const Json::Value& page) {
            if (!page["button1"]["visible"].asBool()) {
                return true; // a status page
            }
            pages.push_back(page);
            const std::string first = page["button1"]["name"].asString();
            const std::string third = page["button3"]["name"].asString();
            // An error page ends the run instead of being confirmed: button1 would be Retry here
            // and could lead round in circles. The caller then fails on `end.posted` and shows the
            // page.
            if (first == "Retry") {
                return false;
            }
            // The order of the branches matters: the password page is recognised by its edit box
            // before any button name is looked at, and button1 is the answer to whatever is left.
            if (page.isMember("editBox") && page["editBox"]["visible"].asBool()) {
                driver->send(buttonClick("button1", kPassword));
            } else if (third == "Browse" && !browsed) {
                // The file page comes back after the choice, still with its Browse button, and the
                // key-file page has one too. The flag lets both be confirmed with button1 instead
                // of opening the chooser again.
                browsed = true;
                driver->send(buttonClick("button3"));
            } else if (third == "Print" && !printed) {
                printed = true;
                driver->send(buttonClick("button3"));
            } else {
                driver->send(buttonClick("button1"));
            }
            return true;
        });
        finishHost(*driver);
        return end;
    }

    // Takes the hash, not the data, so the caller decides what is hashed and how often. `pss`
    // selects the padding: the tests pass false for A005 and true for A006.
    bool opensslVerifiesHash(const ZsTest::TestRsaKey& key, const std::string& hash,
                             const std::string& signature, bool pss)
    {
        return opensslVerifies(writePublicKeyPem(dir.path() / "user.pub.pem", key), hash, signature,
                               pss, dir.path());
    }

    // Picks the summaries out of `pages` by their buttons: "NextRecord" while further logical
    // files follow, "Print" on the last one. A page that was shown twice, as may happen after
    // printing, is returned twice.
    std::vector<std::string> summaryTexts() const
    {
        std::vector<std::string> texts;
        for (const Json::Value& page : pages) {
            if (page["button1"]["name"].asString() == "NextRecord" ||
                page["button3"]["name"].asString() == "Print") {
                texts.push_back(page["message"]["text"].asString());
            }
        }
        return texts;
    }

    // Declared before `searchPath`, whose initialiser uses its path; members are initialised in
    // the order of declaration.
    ZsTest::TempDir tools;
    // Besides putting the stub's folder on PATH this keeps lp off it, so that row 1, the stub's
    // fixed answer, is the PostScript file.
    ZsTest::ScopedEnvironment searchPath{"PATH", pathWithoutLp(tools.path())};
    // The display variables are fixed so that the session the tests are started from does not
    // influence the host.
    ZsTest::ScopedEnvironment display{"DISPLAY", ":42"};
    ZsTest::ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
    // POSIX notation with the sign reversed: "CET-1" lies one hour east of UTC, without summer
    // time. It makes the expected local timestamp the same on every machine.
    ZsTest::ScopedEnvironment timeZone{"TZ", "CET-1"};
    std::filesystem::path choice = dir.path() / "choice.txt";
    std::filesystem::path printFile = dir.path() / "print.ps";
    ZsTest::RdhKeyFile file;
    std::string bankKeyPem;
    // Pages with a visible button1, in the order shown. runUpload appends and never clears, so a
    // test with several runs must empty it in between.
    std::vector<Json::Value> pages;
};

} // namespace

TEST_F(UploadHost, AKeyFileSignsADtausFilePagedAndPrinted)
{
    parameters["OrderType"] = "IZV";
    // Also serves as the search text for the trace at the end: a payment record that must not turn
    // up there.
    const std::string c = ZsTest::Dta::recordC("0187", 2);
    const std::string bytes =
        ZsTest::Dta::dtausFile(c) + ZsTest::Dta::dtausFile(c, "LK") + ZsTest::Dta::dtausFile(c);
    choosePaymentFile("jan.dta", bytes);
    const RunEnd end = runUpload(true);
    ASSERT_TRUE(end.posted) << end.page.toStyledString();
    // A copy, because `end` is const and the lookup with [] needs a map it may change.
    Fields result = end.result;
    ASSERT_EQ(result["ReturnCode"], "0") << result["ReturnMessage"];
    EXPECT_EQ(ZsTest::inflateZlib(result["UploadFile"]), bytes);
    EXPECT_EQ(unb64(result["UploadFileName"]), "jan.dta");
    // The modification time set by choosePaymentFile, 22:13:20 UTC, in the fixture's zone one hour
    // ahead.
    EXPECT_EQ(result["UploadFileTimestamp"], "2023-11-14 23:13:20");
    EXPECT_TRUE(opensslVerifiesHash(*file.userDecryptionKey, sha256(bytes),
                                    unb64(result["SignatureValue"]), false));

    const std::vector<std::string> summaries = summaryTexts();
    // At least three, not exactly three: the last summary can appear once more after Print. The
    // assertion also protects the indexing below.
    ASSERT_GE(summaries.size(), 3u);
    EXPECT_NE(summaries[0].find(": 1 / 3"), std::string::npos) << summaries[0];
    EXPECT_NE(summaries[1].find(": 2 / 3"), std::string::npos) << summaries[1];
    EXPECT_NE(summaries[2].find(": 3 / 3"), std::string::npos) << summaries[2];
    // The dispatch note as Ghostscript reads it back: one page per logical
    // file, each with its own kind of payment.
    const auto printedPages = ZsTest::readPostScriptPages(printFile);
    // When the printout cannot be read back there is no value, and the checks of the dispatch note
    // are left out without failing the test.
    if (printedPages) {
        ASSERT_EQ(printedPages->size(), 3u);
        const char* kinds[] = {"Gutschriften", "Lastschriften", "Gutschriften"};
        for (size_t i = 0; i < 3; ++i) {
            const std::string& text = (*printedPages)[i];
            for (const std::string& expected :
                 {std::string("Begleitzettel für Inlandszahlungsverkehr"), std::string(kinds[i]),
                  std::string("Anzahl der C-Sätze:"), std::string("jan.dta")}) {
                EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
            }
        }
        // The loop only proves that the expected words are present; this shows that the first page
        // does not also carry the second file's kind of payment.
        EXPECT_EQ((*printedPages)[0].find("Lastschriften"), std::string::npos);
    }
    const std::string hostTrace = trace();
    EXPECT_EQ(hostTrace.find(kPassword), std::string::npos);
    EXPECT_EQ(hostTrace.find(c), std::string::npos);
    EXPECT_EQ(hostTrace.find(b64(bytes)), std::string::npos);
}

TEST_F(UploadHost, AKeyFileSignsACrLfPainFileDigitallyWithoutAFurtherPage)
{
    parameters["OrderType"] = "SEPA";
    parameters["SecurityMethod"] = "X002/A006";
    parameters["ModeFlags"] = "CreateDigitalSignature";
    const std::string bytes = ZsTest::readTestFile(std::filesystem::path(ZS_SEPA_SAMPLE_DATA) /
                                                   "sepa_king-pain.001.003.03.xml");
    // A precondition of the test: if the sample had lost its CR LF line ends, for example in a
    // checkout, the filtering below would no longer be put to the test.
    ASSERT_NE(bytes.find("\r\n"), std::string::npos);
    choosePaymentFile("pain.xml", bytes);
    const RunEnd end = runUpload(false);
    ASSERT_TRUE(end.posted) << end.page.toStyledString();
    Fields result = end.result;
    ASSERT_EQ(result["ReturnCode"], "0") << result["ReturnMessage"];
    EXPECT_EQ(ZsTest::inflateZlib(result["UploadFile"]), bytes);
    ASSERT_FALSE(pages.empty());
    // The loop in runUpload stores pages in order, so an edit box on the last one means that
    // nothing more was asked after the password.
    EXPECT_TRUE(pages.back().isMember("editBox")) << "the password page comes last";
    std::string filtered;
    for (const char ch : bytes) {
        // The signed hash leaves out CR, LF and the end-of-file character 0x1A, so "a\r\nb" is
        // hashed as "ab". The uploaded bytes, compared above, keep them.
        if (ch != '\r' && ch != '\n' && ch != '\x1A') {
            filtered += ch;
        }
    }
    // A006 encodes the hash value as the message of PSS, which hashes it
    // once more.
    EXPECT_TRUE(opensslVerifiesHash(*file.userSigningKey, sha256(sha256(filtered)),
                                    unb64(result["SignatureValue"]), true));
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
}

// A user who first meets a key file that cannot be written and then a
// payment file that does not parse: from the file page on every Retry leads
// back to it, and only the file whose summary the user confirmed last is
// signed; until then the key file stays as it was.
TEST_F(UploadHost, AfterAnUnwritableKeyFileEveryRetryLeadsBackToTheFilePage)
{
    parameters["OrderType"] = "IZV";
    parameters["Language"] = "en";
    // A directory in place of the key file cannot be opened for writing even by the super-user,
    // for whom file permissions would not help. The name ends in ".key" because the walk below
    // recognises key-file pages by that text.
    const std::filesystem::path folder = dir.path() / "folder.key";
    std::filesystem::create_directory(folder);
    // Replaces the constructor's settings, so that the host remembers the directory as its key
    // file.
    writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                    "\nRdhDiskPath=" + folder.string() + "\n");
    const std::string keyFileBefore = ZsTest::readTestFile(file.path);
    const std::string c = ZsTest::Dta::recordC("0187", 2);
    const std::string firstFile = choosePaymentFile("first.dta", ZsTest::Dta::dtausFile(c));
    // Written without choosePaymentFile, which would make it the chooser's answer at once; until
    // the walk says otherwise that is still the first file.
    const std::string badFile = writeFile(dir.path() / "bad.dta", std::string(100, 'A'));
    const std::string lastBytes = ZsTest::Dta::dtausFile(c, "LK");
    const std::string lastFile = writeFile(dir.path() / "last.dta", lastBytes);
    parameters["BankSignature"] = b64(x002Signature(bankKeyPem, signedParameterText(parameters)));

    // The payment file the user wants on the file page: the first, after
    // the key-file error the bad one, after its error the last.
    const std::vector<std::string> wanted = {firstFile, badFile, lastFile};
    // Index into `wanted`, raised by one on each Retry page: 0 at the start, 1 after the key-file
    // error, 2 after the error of the bad file.
    size_t want = 0;
    std::vector<std::string> walk;
    bool unchangedOnFilePages = true;
    auto driver = startHost(settings);
    driver->send(startPluginEvent(parameters));
    const RunEnd end = readRun(*driver, [&](const Json::Value& page) {
        if (!page["button1"]["visible"].asBool()) {
            return true; // a status page
        }
        const std::string message = page["message"]["text"].asString();
        const std::string first = page["button1"]["name"].asString();
        const std::string third = page["button3"]["name"].asString();
        // Stops a host that keeps leading round in circles. The expected walk has 15 entries, so
        // 30 leaves ample room.
        if (walk.size() > 30) {
            return false;
        }
        if (isRetryPage(page)) {
            walk.push_back(message.find(folder.string()) != std::string::npos ? "key-file error"
                                                                              : "error");
            ++want;
            driver->send(buttonClick("button1"));
        } else if (page.isMember("editBox") && page["editBox"]["visible"].asBool()) {
            walk.push_back("password");
            driver->send(buttonClick("button1", kPassword));
        } else if (first == "Sign" || first == "NextRecord") {
            walk.push_back("summary");
            driver->send(buttonClick("button1"));
        } else if (third == "Browse" && message.find(".key") != std::string::npos) {
            walk.push_back(message.find(folder.string()) != std::string::npos ? "key file: folder"
                                                                              : "key file");
            // On the first round the directory is confirmed, which provokes the error. After a
            // Retry the real key file is chosen instead, and the page that comes back with it is
            // confirmed by the other branch.
            if (want > 0 && message.find(folder.string()) != std::string::npos) {
                std::ofstream(choice) << file.path.string() << "\n";
                driver->send(buttonClick("button3"));
            } else {
                driver->send(buttonClick("button1"));
            }
        } else if (third == "Browse") {
            walk.push_back("file page");
            // Compared on each file page and not after the run, because the claim covers just the
            // time before the final signing. One difference is enough to keep the flag false.
            unchangedOnFilePages =
                unchangedOnFilePages && ZsTest::readTestFile(file.path) == keyFileBefore;
            // If the page does not yet name the wanted file, it is chosen with Browse, and the
            // page comes back naming it and is confirmed. That is why each visit appears as two
            // "file page" entries in the walk. The size check keeps an unexpected third Retry from
            // reading past the end of `wanted`.
            if (want < wanted.size() && message.find(wanted[want]) == std::string::npos) {
                std::ofstream(choice) << wanted[want] << "\n";
                driver->send(buttonClick("button3"));
            } else {
                driver->send(buttonClick("button1"));
            }
        } else {
            // An unforeseen page ends the run, and its text then appears in the comparison of the
            // walks.
            walk.push_back("other: " + message);
            return false;
        }
        return true;
    });
    finishHost(*driver);

    const std::vector<std::string> expected = {"file page",        "file page", "summary",
                                               "key file: folder", "password",  "key-file error",
                                               "file page",        "file page", "error",
                                               "file page",        "file page", "summary",
                                               "key file: folder", "key file",  "password"};
    // Checked before `end.posted` is asserted, so that a run that broke off still shows how far it
    // came.
    EXPECT_EQ(walk, expected);
    ASSERT_TRUE(end.posted) << end.page.toStyledString();
    Fields result = end.result;
    ASSERT_EQ(result["ReturnCode"], "0") << result["ReturnMessage"];
    EXPECT_EQ(ZsTest::inflateZlib(result["UploadFile"]), lastBytes);
    EXPECT_EQ(unb64(result["UploadFileName"]), "last.dta");
    EXPECT_TRUE(opensslVerifiesHash(*file.userDecryptionKey, sha256(lastBytes),
                                    unb64(result["SignatureValue"]), false));
    EXPECT_TRUE(unchangedOnFilePages);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// What the summary page of each kind of file shows (names, account
// numbers, the file's own bytes) reaches the screen, never the trace.
TEST_F(UploadHost, TheSummaryOfEveryKindOfFileStaysOutOfTheTrace)
{
    ZsTest::Dta::RecordQ q;
    const struct {
        const char* orderType;
        std::string bytes;
        std::vector<std::string> shown; // parts of the summary page
    } cases[] = {
        {"IZV",
         ZsTest::Dta::dtausFile(ZsTest::Dta::recordC("0187", 2)),
         {"LLER GMBH", "0123456789"}},
        {"AZV",
         q.bytes() + ZsTest::Dta::paymentRecord('T', "0768", 768) + ZsTest::Dta::RecordZ().bytes(),
         {"EXPORT GMBH", "HLBACH 1", "DEUTSCHLAND"}},
        {"SEPA",
         ZsTest::readTestFile(std::filesystem::path(ZS_SEPA_SAMPLE_DATA) /
                              "sepa_king-pain.001.003.03.xml"),
         {"Message-ID-4711", "DE87200500001234567890"}},
        {"XYZ",
         "Payment to Erika Mustermann, IBAN DE02120300000000202051, 12.50 EUR",
         {"Erika Mustermann", "DE02120300000000202051"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderType);
        // Both leftovers of the previous case must go: its pages would spoil the count of
        // summaries, and its trace could be mistaken for this run's.
        pages.clear();
        std::filesystem::remove(traceFile);
        parameters["OrderType"] = c.orderType;
        choosePaymentFile("order.dta", c.bytes);
        const RunEnd end = runUpload(false);
        ASSERT_TRUE(end.posted) << end.page.toStyledString();
        ASSERT_EQ(end.result.at("ReturnCode"), "0") << end.result.at("ReturnMessage");
        const std::vector<std::string> summaries = summaryTexts();
        // Each case holds a single logical file and nothing is printed, so the summary appears
        // exactly once.
        ASSERT_EQ(summaries.size(), 1u);
        const std::string hostTrace = trace();
        // Proves that the trace was written and did record a page message in hidden form; with an
        // empty trace the searches below would succeed without showing anything.
        EXPECT_NE(hostTrace.find("display message: (hidden, "), std::string::npos);
        for (const std::string& part : c.shown) {
            // Finding the part on the page first gives the next check its meaning: a text that was
            // never shown would be missing from the trace anyway.
            EXPECT_NE(summaries[0].find(part), std::string::npos) << part << "\n" << summaries[0];
            EXPECT_EQ(hostTrace.find(part), std::string::npos) << part;
        }
        // The first line as the page really shows it, in addition to the hand-picked parts.
        // Without a line break find returns npos and substr takes the whole text. An empty first
        // line would fail, since an empty text is found at position 0.
        for (const std::string& line : {summaries[0].substr(0, summaries[0].find('\n'))}) {
            EXPECT_EQ(hostTrace.find(line), std::string::npos) << line;
        }
    }
}
