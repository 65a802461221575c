// The four shipped NPAPI libraries in the fake browser: what each declares
// and how each refuses a page without width, and whole runs of the EBICS
// key-file library played by keyboard against a bank server of the test,
// whose results the openssl program checks.
#include "NpapiTestSupport.h"

#include "EndToEndSupport.h"

#include "support/DejaVuFonts.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RecordingHttpServices.h"
#include "support/ScopedEnvironment.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace NpapiTest;
using NativeServiceTest::b64;
using NativeServiceTest::unb64;
using ZsFakeBrowser::BankHttpServer;
using ZsFakeBrowser::FakeBrowser;

namespace {

// One row of what the test expects of one library. Every member points at a string literal, so
// rows can be copied freely and nothing has to be freed. `type` is checked twice: as it stands,
// and as the stem of a second, versioned type.
struct Deliverable {
    const char* library;
    const char* type;
    // Checked against two sources: the name the library declares when scanned, and the
    // "PluginType" field of the result it posts.
    const char* pluginType;
    const char* description;
};

const Deliverable kDeliverables[] = {
    {"NP_SealkitEBICSChipcard-x86", "application/x-quenor-sealkit-ebics-chipcard",
     "SealkitEBICSChipcard", "Enables smartcard support for EBICS"},
    {"NP_SealkitEBICSSoftware-x86", "application/x-quenor-sealkit-ebics-software",
     "SealkitEBICSSoftware", "Enables security software medium support for EBICS"},
    {"NP_SealkitSecoder-x86", "application/x-quenor-sealkit-secoder", "SealkitSecoder",
     "Enables smartcard support for HBCI and Secoder card terminals"},
    {"NP_SealkitHBCIChipcard-x86", "application/x-quenor-sealkit-hbci-chipcard",
     "SealkitHBCIChipcard", "Enables smartcard support for HBCI"},
};

} // namespace

// Loaded as a Linux browser loads a plug-in: the scan reads types, name and
// description, then NP_Initialize alone hands over both tables.
TEST(Deliverables, EachDeclaresItsTypesAndAnswersWidthZeroWith902)
{
    // One bank serves all rows, while each row gets its own browser. `frameLoads()` therefore
    // starts empty for every library, and entry 0 is that library's own post.
    BankHttpServer bank;
    for (const Deliverable& d : kDeliverables) {
        SCOPED_TRACE(d.library);
        FakeBrowser browser;
        ASSERT_EQ(browser.load(deliverablePath(d.library)), NPERR_NO_ERROR);
        EXPECT_EQ(browser.pluginName(), d.pluginType);
        EXPECT_EQ(browser.pluginDescription(), d.description);
        // Fatal on purpose: the next statement builds a `std::string` from this pointer, which is
        // undefined for null.
        ASSERT_NE(browser.mimeDescription(), nullptr);
        EXPECT_EQ(std::string(browser.mimeDescription()), std::string(d.type) +
                                                              "::" + d.description + ";" + d.type +
                                                              "-3.1.19.0::" + d.description);
        // Creation succeeds in spite of the zero width. The refusal comes only with the window, so
        // a test of this return value alone would miss it.
        ASSERT_EQ(browser.create(d.type, {{"type", d.type},
                                          {"width", "0"},
                                          {"height", "200"},
                                          {"ReturnURL", bank.url("/result")},
                                          {"ReturnTarget", "result"}}),
                  NPERR_NO_ERROR);
        // The window itself has a valid size, 300 by 200; what is refused is the page's "width"
        // attribute. The error return does not replace the report to the bank, which the following
        // lines wait for.
        EXPECT_EQ(browser.setWindow(300, 200), NPERR_GENERIC_ERROR);
        // Must stay an ASSERT: after a timeout the list is empty and reading its entry 0 would be
        // out of range.
        ASSERT_TRUE(browser.pumpUntil([&] { return !browser.frameLoads().empty(); }, kRunTimeout));
        const ZsFakeBrowser::FrameLoad load = browser.frameLoads()[0];
        EXPECT_EQ(load.request.target, "result");
        EXPECT_EQ(load.response.status, 200);
        const Fields result = resultOf(load);
        EXPECT_EQ(result.at("ReturnCode"), "902");
        EXPECT_EQ(result.at("ReturnMessage"),
                  "Plugin parameter 'width': must be greater or equal 1.");
        EXPECT_EQ(result.at("PluginType"), d.pluginType);
        EXPECT_EQ(browser.destroy(), NPERR_NO_ERROR);
        EXPECT_EQ(browser.unload(), NPERR_NO_ERROR);
    }
}

namespace {

// Typed in the tests as the UTF-16 literal `u"secret.word"`, so a change here has to be made there
// too. The tests also search the trace for it.
const std::string kPassword = "secret.word";
const std::string kSoftware = "application/x-quenor-sealkit-ebics-software";

// The user at the dialog, as the trace shows its pages.
class KeyFileUser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ZsTest::useDejaVuFontsOnly(); }

    // The key file is made first, because both later steps need it: the PEM is written from the
    // bank key it returns, and the settings name its path. With "RdhDiskPath" set, the runs
    // confirm the key-file page by Return and never type a path.
    KeyFileUser()
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        options.password = kPassword;
        file = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
        bankKeyPem =
            NativeServiceTest::writePrivateKeyPem(dir.path() / "bank.pem", *file.bankSigningKey);
        NativeServiceTest::writeUserSettings(settings, "TraceFile=" + traceFile.string() +
                                                           "\nRdhDiskPath=" + file.path.string() +
                                                           "\n");
    }

    // Replaces the whole map. A test calls this first, then adds its own parameters, then calls
    // `run()`, which signs what the map holds by then.
    void page(const std::string& mode)
    {
        parameters = NativeServiceTest::bankPage(kSoftware, mode);
        parameters["ReturnURL"] = bank.url("/result");
        parameters["TransactionDescription"] = b64("Order 4711");
        parameters["SecurityMethod"] = "X002/A005";
    }

    Attributes attributes()
    {
        // The signature covers the parameters as they are at this moment; a later change would not
        // be covered. The right side of the assignment is evaluated first (C++17), so the text is
        // built before this line adds its own entry.
        parameters["BankSignature"] = b64(NativeServiceTest::x002Signature(
            bankKeyPem, NativeServiceTest::signedParameterText(parameters)));
        // Width and height go into the list only, not into `parameters`, and so stay out of the
        // signed text. They match the window size that `run()` sets.
        Attributes list = {{"width", "480"}, {"height", "320"}};
        for (const auto& [name, value] : parameters) {
            list.emplace_back(name, value);
        }
        return list;
    }

    std::string trace() const { return ZsTest::readTestFile(traceFile); }

    // The messages of the pages shown so far, as the trace has them.
    std::vector<std::string> pagesShown() const
    {
        std::vector<std::string> messages;
        const std::string text = trace();
        const std::string mark = "display message: ";
        // For "display message: Hello\n" the mark is 17 characters long, so the message starts at
        // `at + 17` and ends before the line break. If the last line has no break yet, `find`
        // gives npos and `substr` takes what is there up to the end of the text.
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            const size_t start = at + mark.size();
            messages.push_back(text.substr(start, text.find('\n', start) - start));
        }
        return messages;
    }

    // Waits for the next page of the run, or for its result.
    std::optional<std::string> nextPage(size_t seen)
    {
        std::vector<std::string> ids;
        browser->pumpUntil(
            [&] {
                // Kept outside the lambda so that the list from the last check is still there
                // after the wait. With `seen` at 1, the wait ends once two messages are traced,
                // and `ids[1]` is the new page.
                ids = pagesShown();
                return ids.size() > seen || !loadsTo(*browser, bank.url("/result")).empty();
            },
            kRunTimeout);
        // A new page is returned even when the result has arrived too; the caller has to look for
        // the result itself. None means either that only the result came or that the time ran out.
        if (ids.size() > seen) {
            return ids[seen];
        }
        return std::nullopt;
    }

    // Plays the run: `act` is told each page (its number from 0 and its
    // message) and does what the user does, false to stop; the result's
    // fields, or none when the time ran out or the user stopped.
    std::optional<Fields>
    run(const std::function<bool(size_t number, const std::string& page)>& act)
    {
        // Drops the browser of an earlier run, so the loads looked at below belong to this run
        // alone.
        browser.emplace();
        EXPECT_EQ(browser->load(deliverablePath("NP_SealkitEBICSSoftware-x86")), NPERR_NO_ERROR);
        EXPECT_EQ(browser->create(kSoftware, attributes()), NPERR_NO_ERROR);
        EXPECT_EQ(browser->setWindow(480, 320), NPERR_NO_ERROR);
        // Counts pages by their place in the trace. If several messages arrive during one wait,
        // they are still handed out one at a time and in order.
        for (size_t seen = 0;; ++seen) {
            const std::optional<std::string> shown = nextPage(seen);
            // Asked before the page is looked at: once the result is posted, a last status page is
            // no longer passed to `act`.
            if (!loadsTo(*browser, bank.url("/result")).empty()) {
                return resultOf(loadsTo(*browser, bank.url("/result"))[0]);
            }
            // Neither a page nor a result came within `kRunTimeout`.
            if (!shown) {
                return std::nullopt;
            }
            // Let the page be drawn before the user acts on it.
            browser->pumpUntil([] { return false; }, std::chrono::milliseconds(100));
            if (!act(seen, *shown)) {
                return std::nullopt;
            }
        }
    }

    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    std::filesystem::path traceFile = settings.folder() / "trace.txt";
    BankHttpServer bank;
    ZsTest::RdhKeyFile file;
    std::string bankKeyPem;
    std::map<std::string, std::string> parameters;
    // Declared last and so destroyed first, while the bank server, the trace file's folder and the
    // key file are still there.
    std::optional<FakeBrowser> browser;
};

} // namespace

TEST_F(KeyFileUser, SignsByKeyboardAndThePostedSignatureVerifies)
{
    page("sign");
    const std::string hash = NativeServiceTest::digest(EVP_sha256(), "order data");
    parameters["SigHashValue"] = b64(hash);
    // The key-file page, then the password page; what follows shows no
    // button.
    const std::optional<Fields> result = run([&](size_t number, const std::string& shown) {
        // Stops at once on an error page rather than waiting out the timeout; the assertion after
        // the run then prints the trace.
        if (shown.find("(Error") != std::string::npos) {
            return false;
        }
        // Page 1 gets the password and then Return, page 0 only Return. From page 2 on no key is
        // pressed.
        if (number == 1) {
            browser->typeText(u"secret.word");
        }
        if (number <= 1) {
            browser->pressKey(Platform::KeyReturn);
        }
        return true;
    });
    ASSERT_TRUE(result) << trace();
    EXPECT_EQ(result->at("ReturnCode"), "0") << trace();
    // The signature is checked with the public half of `userDecryptionKey`, against the same hash
    // that was sent as "SigHashValue".
    EXPECT_TRUE(NativeServiceTest::opensslVerifies(
        NativeServiceTest::writePublicKeyPem(dir.path() / "user.pub.pem", *file.userDecryptionKey),
        hash, unb64(result->at("SignatureValue")), false, dir.path()));
    const std::string text = trace();
    EXPECT_NE(text.find("Browser type:     Netscape/SeaMonkey/Firefox/Safari"), std::string::npos);
    EXPECT_NE(text.find("UserAgent:        ZantrelFakeBrowser/1.0 (X11; Linux x86_64)"),
              std::string::npos);
    EXPECT_EQ(text.find(kPassword), std::string::npos);
}

namespace {

// The upload, with the file chooser (zenity) stubbed on PATH to answer the
// path in `choice`.
class UploadUser : public KeyFileUser {
protected:
    UploadUser()
    {
        const std::filesystem::path zenity = tools.path() / "zenity";
        // Only the path of `choice` is fixed here; its content is read at each call, so a test can
        // write it later. Any other zenity call has its input drained and is answered with 1.
        std::ofstream(zenity) << "#!/bin/sh\ncase \"$*\" in *--file-selection*) cat '"
                              << choice.string() << "'; exit 0;; esac\ncat >/dev/null\necho 1\n";
        // A newly written file is not executable, and without this bit the search along PATH would
        // not run the stub.
        std::filesystem::permissions(zenity, std::filesystem::perms::owner_all);
    }

    // Must come before `searchPath`, whose value is built from this folder's path.
    ZsTest::TempDir tools;
    ZsTest::ScopedEnvironment searchPath{"PATH", NativeServiceTest::pathWithoutLp(tools.path())};
    ZsTest::ScopedEnvironment display{"DISPLAY", ":42"};
    ZsTest::ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
    std::filesystem::path choice = dir.path() / "choice.txt";
};

} // namespace

TEST_F(UploadUser, UploadsTheChosenFileWhosePartInflatesToIt)
{
    page("upload");
    parameters["OrderType"] = "XYZ";
    std::string bytes;
    for (int i = 0; i < 200; ++i) {
        bytes += "Payment line " + std::to_string(i) + "\r\n";
    }
    const std::string path = NativeServiceTest::writeFile(dir.path() / "orders.txt", bytes);
    // Has to be written before the run. The stub prints it unchanged, the closing line break
    // included.
    std::ofstream(choice) << path << "\n";
    // 0 stands for "not seen yet". That works because the file page comes first, so the key-file
    // page has a number of at least 1.
    size_t keyFilePage = 0;
    const std::optional<Fields> result = run([&](size_t number, const std::string& shown) {
        // Pages 0 to 12 are played and a further one ends the run, so a page that keeps coming
        // back cannot loop forever.
        if (shown.find("(Error") != std::string::npos || number > 12) {
            return false;
        }
        // The click is given in pixels and fits only the 480 by 320 window set by `run()`; a new
        // window size or button layout needs new coordinates.
        if (shown.find("Please select a file") != std::string::npos) {
            // The third button, Browse.
            browser->click(431, 301);
        } else if (shown.find("You have selected the following key file") != std::string::npos) {
            // The password page is known by its place, not its text: if this is page 3, the
            // password is typed on page 4.
            keyFilePage = number;
            browser->pressKey(Platform::KeyReturn);
        } else if (keyFilePage != 0 && number == keyFilePage + 1) {
            browser->typeText(u"secret.word");
            browser->pressKey(Platform::KeyReturn);
        } else if (shown.find("You have selected the following file") != std::string::npos ||
                   shown.rfind("(hidden, ", 0) == 0) {
            // The file page, or the summary, which the trace hides.
            browser->pressKey(Platform::KeyReturn);
        }
        // Other pages show a status and no button.
        return true;
    });
    ASSERT_TRUE(result) << trace();
    ASSERT_EQ(result->at("ReturnCode"), "0") << result->at("ReturnMessage");
    const ZsFakeBrowser::FrameLoad load = loadsTo(*browser, bank.url("/result"))[0];
    EXPECT_NE(load.post.headers.at("content-type").find("multipart/form-data; boundary="),
              std::string::npos);
    // The server got what the plug-in posted.
    EXPECT_EQ(bank.requestsTo("/result").at(0).message.body, load.post.data);
    EXPECT_EQ(ZsTest::inflateZlib(result->at("UploadFile")), bytes);
    EXPECT_EQ(unb64(result->at("UploadFileName")), "orders.txt");
    // The signed hash is that of the file as chosen, before compression, not of the posted bytes.
    EXPECT_TRUE(NativeServiceTest::opensslVerifies(
        NativeServiceTest::writePublicKeyPem(dir.path() / "user.pub.pem", *file.userDecryptionKey),
        NativeServiceTest::sha256(bytes), unb64(result->at("SignatureValue")), false, dir.path()));
    EXPECT_EQ(trace().find(kPassword), std::string::npos);
    // The file's content must not reach the trace either; this text begins every line of it.
    EXPECT_EQ(trace().find("Payment line"), std::string::npos);
}
