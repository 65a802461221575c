// The key-file upload inside the process, with the recording dialog: the
// file page and its choice, the summaries, the dispatch note, the medium
// steps and the posted result with the compressed file and its signature.
// The whole runs through the native host are in the native-service tests.
#include "SoftModes/UploadSoftMain.h"

#include "../Upload/DtaRecords.h"
#include "Common/Exceptions/SimpleException.h"
#include "Common/Media/Callback.h"
#include "Core/PluginMainFactory.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Signing/VerifyProcessor.h"
#include "support/PrintCapture.h"
#include "support/RdhKeyFileMaker.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/RsaKeyMaker.h"
#include "support/SettingsSandbox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;

namespace {

const std::string kPassword = "secret.word";

// The three are simply joined. The summary shows them as separate pages, ": 1 / 3" to ": 3 / 3",
// and the middle one differs by its "LK" argument so that a page shown twice or out of order can
// be told apart.
std::string threeLogicalFiles()
{
    const std::string c = ZsTest::Dta::recordC("0187", 2);
    return ZsTest::Dta::dtausFile(c) + ZsTest::Dta::dtausFile(c, "LK") + ZsTest::Dta::dtausFile(c);
}

std::string sha256(const std::string& data)
{
    // The buffer has room for the largest digest OpenSSL knows; the length it reports cuts the
    // result to the 32 raw bytes of SHA-256.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(out), length);
}

// The tests follow one path: write a payment file, choose it on the file page, step through its
// summaries, then go on to the key file and the password. The type is the one the sign mode uses
// too; "Mode" set to "upload" makes the difference. SigHashValue is left out on purpose, since the
// upload refuses it.
class UploadRun : public ::testing::Test {
protected:
    UploadRun()
    {
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        keyFile = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
        set("Type", "application/x-quenor-sealkit-ebics-software");
        set("Mode", "upload");
        set("ReturnURL", "https://bank.example/return");
        set("ReturnTarget", "result");
        set("SecurityMethod", "X002/A005");
        set("CountryCode", "280");
        set("BankCode", "12345678");
        set("UserID", "USER1");
        set("OrderType", "IZV");
        set("TransactionDescription", Tools::base64Encode("Upload 4711"));
    }

    void set(const std::string& name, const std::string& value) { params->set(name, value); }

    void signAsBank()
    {
        // Tests sign repeatedly on the same parameters. Emptying the old signature first makes the
        // text the same whether or not one was set before.
        params->set("BankSignature", "");
        const std::string text = VerifyProcessor::buildSignedParameterText(nullptr, params);
        set("BankSignature", Tools::byteArrayToBase64(ZsTest::opensslSign(
                                 *keyFile.bankSigningKey, ByteArray(text), EVP_sha256(), false)));
    }

    std::string writePaymentFile(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = dir.path() / name;
        // Binary mode keeps the line ends as given, which the signature checks rely on. The
        // temporary stream is closed at the end of the statement, so the file is complete when its
        // path is returned. A file of the same name is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Without an argument the fixture's key file is the remembered one. It can be called again
    // within a test: dialog and main are new each time, while parameters, logger and recorded
    // posts carry over unless the test replaces them.
    void start(const std::string& keyFilePath = "")
    {
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(640, 480);
        // Printing goes to the capture, so no real printer is needed. The maker refers to the
        // fixture, which outlives the dialog it owns.
        gui->setPrinterMaker([this] { return prints.makePrinter(); });
        main = createPluginMain(params, logger).cast<UploadSoftMain>();
        ASSERT_TRUE(main);
        main->setRdhDiskPath(keyFilePath.empty() ? keyFile.path.string() : keyFilePath);
        main->startPlugin(http.startData(gui, BrowserType::NativeMessaging, ""));
    }

    // Chooses the payment file on the file page and reads it.
    void choose(const std::string& path)
    {
        // The answer has to be prepared before Browse is pressed, as the name is asked for during
        // the press. Next is what reads the file, so a file that cannot be read shows its error
        // only then.
        gui->answerFileName(path);
        ASSERT_TRUE(gui->press(ButtonType::Browse));
        ASSERT_TRUE(gui->press(ButtonType::Next));
    }

    // From Sign on the last summary to the posted result.
    void signWithPassword()
    {
        // Works only from the last summary, since earlier ones have no Sign button. A file with a
        // single summary is there at once. Sign appears twice: the first leaves the summary, the
        // second confirms the password.
        ASSERT_TRUE(gui->press(ButtonType::Sign));
        ASSERT_TRUE(gui->press(ButtonType::Next)); // the remembered key file
        gui->typeText(kPassword);
        ASSERT_TRUE(gui->press(ButtonType::Sign));
    }

    // Declared first and so destroyed last: settings and folder remain until gui and main have
    // been released.
    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    ZsTest::RdhKeyFile keyFile;
    HeapObjectPtr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    ZsTest::RecordingHttpServices http;
    ZsTest::PrintCapture prints;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<UploadSoftMain> main;
};

} // namespace

TEST_F(UploadRun, ADtausFileIsPagedPrintedSignedAndPostedCompressed)
{
    signAsBank();
    start();
    EXPECT_EQ(gui->lastPage().messageText(),
              "Upload 4711 Please select a file by pressing the button 'Browse...'.");
    EXPECT_EQ(gui->disabledButtons(), 1);
    const std::string bytes = threeLogicalFiles();
    const std::string path = writePaymentFile("jan.dta", bytes);
    gui->answerFileName(path);
    ASSERT_TRUE(gui->press(ButtonType::Browse));
    ASSERT_EQ(gui->fileRequests().size(), 1u);
    EXPECT_EQ(gui->fileRequests()[0].filterPattern, "*.dta;*.xml");
    EXPECT_EQ(gui->fileRequests()[0].filterText, "Transaction files (*.dta, *.xml)");
    EXPECT_EQ(gui->fileRequests()[0].allFilesText, "All Files (*.*)");
    EXPECT_NE(gui->lastPage().messageText().find("You have selected the following file: " + path),
              std::string::npos);
    ASSERT_TRUE(gui->press(ButtonType::Next));
    EXPECT_NE(gui->lastPage().messageText().find(": 1 / 3"), std::string::npos);
    EXPECT_EQ(gui->lastPage().monospaceMessage, 1);
    // Signing is offered only when the user has reached the last of the three summaries.
    EXPECT_FALSE(gui->hasButton(ButtonType::Sign));
    ASSERT_TRUE(gui->press(ButtonType::NextRecord));
    EXPECT_NE(gui->lastPage().messageText().find(": 2 / 3"), std::string::npos);
    EXPECT_NE(gui->lastPage().messageText().find("Maturity date"), std::string::npos);
    ASSERT_TRUE(gui->press(ButtonType::NextRecord));
    EXPECT_NE(gui->lastPage().messageText().find(": 3 / 3"), std::string::npos);
    // The print job has to be answered in advance, as the press on Print runs it. The note then
    // has three pages, one for each logical file, and Ok returns to the summary that was left.
    prints.answerRecording();
    ASSERT_TRUE(gui->press(ButtonType::Print));
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::DispatchNotePrintedSuccessfully);
    EXPECT_EQ(prints.lastDocument().pageCount(), 3);
    ASSERT_TRUE(gui->press(ButtonType::Ok));
    EXPECT_NE(gui->lastPage().messageText().find(": 3 / 3"), std::string::npos);
    signWithPassword();

    auto parts = http.postedParts();
    ASSERT_EQ(parts["ReturnCode"].content, "0") << parts["ReturnMessage"].content;
    EXPECT_EQ(parts["UploadFile"].fileName, "UploadedFile");
    EXPECT_EQ(parts["UploadFile"].contentType, "application/zip");
    // The content is compressed, but has to inflate to the very bytes that were chosen.
    EXPECT_EQ(ZsTest::inflateZlib(parts["UploadFile"].content), bytes);
    EXPECT_EQ(Tools::base64Decode(parts["UploadFileName"].content), "jan.dta");
    // Without the digital-signature flag the user's decryption key is the one that signs. The
    // signature covers the digest of the original file, not of the compressed content, and that
    // digest is handed over ready-made.
    EXPECT_TRUE(ZsTest::opensslVerifyDigest(
        *keyFile.userDecryptionKey, ByteArray(sha256(bytes)),
        Tools::base64ToByteArray(parts["SignatureValue"].content), EVP_sha256()));
    const std::string trace = logger->getTraceText();
    // The trace of a whole successful run must not show the password.
    EXPECT_EQ(trace.find(kPassword), std::string::npos);
}

TEST_F(UploadRun, FilesThatCannotBeReadShowTheirPageAndKeepTheChoice)
{
    signAsBank();
    const std::string empty = writePaymentFile("empty.dta", "");
    const std::string locked = writePaymentFile("locked.dta", "x");
    // Taking away all permissions stops an ordinary user, but root can read the file nonetheless.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const std::string fifo = (dir.path() / "pipe.dta").string();
    // A plain open for reading would wait on a pipe that nobody writes to, so a missing check
    // would show as a test that hangs.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (dir.path() / "folder.dta").string();
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        int32_t messageId;
    };
    // Run as root, the locked file is read after all, and its single "x" then fails as a DTA file;
    // hence the other message.
    const bool root = ::geteuid() == 0;
    // The last three are no regular files: a pipe, a folder, and a device that delivers bytes
    // without end. All are expected to be refused as inaccessible, before any attempt to parse
    // them.
    const Case cases[] = {
        {empty, MsgId::ErrorEmptyFileNameSelected},
        {locked, root ? MsgId::ErrorInvalidDTAFile : MsgId::ErrorAccessingFileName},
        {fifo, MsgId::ErrorAccessingFileName},
        {folder, MsgId::ErrorAccessingFileName},
        {"/dev/zero", MsgId::ErrorAccessingFileName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        start();
        choose(c.path);
        EXPECT_EQ(gui->lastPage().messageId(), c.messageId);
        ASSERT_TRUE(gui->press(ButtonType::Retry));
        // Retry leads to the file page with the path still shown, so the user can correct the file
        // and go on without browsing again.
        EXPECT_NE(gui->lastPage().messageText().find(c.path), std::string::npos);
        EXPECT_TRUE(http.posts().empty());
    }
}

TEST_F(UploadRun, TheFilePageKeepsItsChoiceThroughACancelAndAFailedParse)
{
    signAsBank();
    start();
    // This file can be read, so the failure comes from parsing its hundred letters and not from
    // access.
    const std::string bad = writePaymentFile("bad.dta", std::string(100, 'A'));
    choose(bad);
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorInvalidDTAFile);
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    EXPECT_NE(gui->lastPage().messageText().find(bad), std::string::npos);
    // An empty file name stands for a dialog the user cancelled; the earlier choice has to stay.
    gui->answerFileName("");
    ASSERT_TRUE(gui->press(ButtonType::Browse));
    EXPECT_NE(gui->lastPage().messageText().find(bad), std::string::npos) << "cancel keeps it";
    const std::string good = writePaymentFile("good.dta", threeLogicalFiles());
    choose(good);
    // Jumps from the first summary to the third, and Sign is available there just as after single
    // steps.
    ASSERT_TRUE(gui->press(ButtonType::LastRecord));
    EXPECT_NE(gui->lastPage().messageText().find(": 3 / 3"), std::string::npos);
    EXPECT_TRUE(gui->hasButton(ButtonType::Sign));
}

TEST_F(UploadRun, OrderTypesAreReadUpperCasedAndTrimmed)
{
    struct Case {
        std::string orderType;
        std::string bytes;
        std::string shown;
    };
    // Repeating the alphabet makes the position visible: the end part begins at offset 44, and 44
    // % 26 = 18 gives an "s", while the begin part starts with "a".
    std::string long300;
    for (int i = 0; i < 300; ++i) {
        long300 += static_cast<char>('a' + i % 26);
    }
    // Lower case and trailing blanks still select the payment types; the padded "SEPA" is exactly
    // ten characters long, the most that is allowed. Other types show raw excerpts of up to 256
    // bytes from each end. For 300 bytes these are 0 to 255 and 44 to 299, overlapping by 212; ten
    // bytes appear whole in both.
    const Case cases[] = {
        {"izv ", threeLogicalFiles(), ": 1 / 3"},
        {"SEPA      ",
         ZsTest::readTestFile(std::filesystem::path(ZS_SEPA_SAMPLE_DATA) /
                              "sepa_king-pain.001.001.03.xml"),
         ": 1 / 1"},
        {"", "0123456789", "Begin of file:\n0123456789\n\nEnd of file:\n0123456789"},
        {"XYZ", long300,
         "Begin of file:\n" + long300.substr(0, 256) + "\n\nEnd of file:\n" + long300.substr(44)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.orderType + "'");
        set("OrderType", c.orderType);
        signAsBank();
        start();
        gui->answerFileName(writePaymentFile("file", c.bytes));
        ASSERT_TRUE(gui->press(ButtonType::Browse));
        // Only the two payment types narrow the file dialog; for an empty or unknown type the
        // filter pattern and its text are empty.
        const bool payment = !c.orderType.empty() && c.orderType != "XYZ";
        EXPECT_EQ(gui->fileRequests().back().filterPattern, payment ? "*.dta;*.xml" : "");
        EXPECT_EQ(gui->fileRequests().back().filterText.empty(), !payment);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        EXPECT_NE(gui->lastPage().messageText().find(c.shown), std::string::npos)
            << gui->lastPage().messageText();
    }
}

TEST_F(UploadRun, ParametersThatTheUploadRefusesEndTheRunBeforeTheFilePage)
{
    struct Case {
        std::string name;
        std::string value;
        std::string code;
        std::string message;
    };
    // The padded type has eleven characters here, one over the limit, though trimmed it would be
    // plain "SEPA": the length is checked as received. The missing signature has its own code,
    // 901, and its message is not compared.
    const Case cases[] = {
        {"SigHashValue", Tools::base64Encode(std::string(32, '\x11')), "903",
         "SigHashValue not allowed in upload mode"},
        {"MinimalCardReaderClass", "S", "903", "Secoder not supported by this plugin"},
        {"OrderType", "SEPA       ", "903",
         "Plugin parameter 'OrderType' exceeds maximum size(10 characters)."},
        {"BankSignature", "", "901", ""},
    };
    // Each pass signs a valid page and only then changes one parameter, so exactly one thing is
    // wrong beyond the signature no longer fitting. The value is emptied at the end, which the
    // next pass has to treat as not set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http = ZsTest::RecordingHttpServices();
        set("OrderType", "IZV");
        signAsBank();
        set(c.name, c.value);
        start();
        // The refusal is posted during start(), without any press, and no file dialog was opened.
        ASSERT_EQ(http.posts().size(), 1u);
        const auto fields = ZsTest::formFields(http.posts()[0].data);
        std::map<std::string, std::string> byName(fields.begin(), fields.end());
        EXPECT_EQ(byName["ReturnCode"], c.code);
        if (!c.message.empty()) {
            EXPECT_EQ(byName["ReturnMessage"], c.message);
        }
        EXPECT_TRUE(gui->fileRequests().empty());
        set(c.name, "");
    }
}

TEST_F(UploadRun, AWrongBankSignatureRetriesAtTheKeyFilePage)
{
    // The good signature is replaced by 128 equal bytes: it decodes, but does not verify. It is
    // noticed only after the key file has been opened, because the bank's key lies in there, so
    // the whole way through the password has to be walked first.
    signAsBank();
    set("BankSignature", Tools::base64Encode(std::string(128, '\x01')));
    start();
    choose(writePaymentFile("jan.dta", ZsTest::Dta::dtausFile(ZsTest::Dta::recordC("0187", 2))));
    signWithPassword();
    EXPECT_TRUE(http.posts().empty());
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    // Retry returns to the key-file page and not to the payment file, as another key file may hold
    // the right bank key.
    EXPECT_NE(gui->lastPage().messageText().find(keyFile.path.string()), std::string::npos)
        << gui->lastPage().messageText();
    EXPECT_EQ(gui->lastPage().messageText().find("jan.dta"), std::string::npos);
}

TEST_F(UploadRun, AKeyFileThatCannotBeWrittenStartsOverAtTheFilePageWithTheFileKept)
{
    signAsBank();
    // A folder under the key file's name cannot be opened for writing, whatever rights the test
    // runs with.
    const std::filesystem::path folder = dir.path() / "folder.key";
    std::filesystem::create_directory(folder);
    start(folder.string());
    const std::string path =
        writePaymentFile("jan.dta", ZsTest::Dta::dtausFile(ZsTest::Dta::recordC("0187", 2)));
    choose(path);
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    gui->typeText(kPassword);
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorDiskErrorAccessingKeyFile)
        << gui->lastPage().messageText();
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    // Unlike after a wrong bank signature, Retry here goes all the way back to the payment file
    // page. The chosen file is still shown there, so Next would be enough to continue.
    EXPECT_NE(gui->lastPage().messageText().find("You have selected the following file: " + path),
              std::string::npos);
}

TEST_F(UploadRun, ADigitalSignatureOfACrLfPainFileFollowsThePasswordAtOnce)
{
    set("OrderType", "SEPA");
    set("SecurityMethod", "X002/A006");
    set("ModeFlags", "CreateDigitalSignature");
    signAsBank();
    start();
    const std::string bytes = ZsTest::readTestFile(std::filesystem::path(ZS_SEPA_SAMPLE_DATA) /
                                                   "sepa_king-pain.001.003.03.xml");
    // Guards the test itself: without line ends in the sample, the filtered and the unfiltered
    // text would hardly differ and the check below would prove little.
    ASSERT_NE(bytes.find("\r\n"), std::string::npos);
    choose(writePaymentFile("pain.xml", bytes));
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    gui->typeText(kPassword);
    // Counted while the password page is showing, so that page lies below the start index and only
    // pages that follow the press are looked at.
    const size_t pagesBefore = gui->pages().size();
    ASSERT_TRUE(gui->press(ButtonType::Sign));
    for (size_t i = pagesBefore; i < gui->pages().size(); ++i) {
        EXPECT_FALSE(gui->pages()[i].inputField.has_value()) << "no further password page";
    }
    auto parts = http.postedParts();
    ASSERT_EQ(parts["ReturnCode"].content, "0") << parts["ReturnMessage"].content;
    EXPECT_EQ(ZsTest::inflateZlib(parts["UploadFile"].content), bytes);
    // What is signed differs from what is sent: carriage returns, line feeds and the byte 0x1A are
    // dropped, so "a\r\nb" counts as "ab". The uploaded file keeps them all.
    std::string filtered;
    for (const char c : bytes) {
        if (c != '\r' && c != '\n' && c != '\x1A') {
            filtered += c;
        }
    }
    // With the flag the user's signing key is used, not the decryption key as in the plain upload.
    // The SHA-256 digest of the filtered text is itself passed as the data to verify.
    EXPECT_TRUE(ZsTest::opensslVerify(*keyFile.userSigningKey, ByteArray(sha256(filtered)),
                                      Tools::base64ToByteArray(parts["SignatureValue"].content),
                                      EVP_sha256(), true));
}

// A SEPA document that reads but holds no payment has no summary to show:
// the file page's error, and Retry keeps the file.
TEST_F(UploadRun, ASepaFileWithoutPaymentsShowsTheSepaFileError)
{
    set("OrderType", "SEPA");
    // One signature serves both samples, as only the file changes between the passes and not the
    // parameters.
    signAsBank();
    for (const char* sample : {"sepa_king-pain.001.001.03.xml", "sepa_king-pain.008.001.02.xml"}) {
        SCOPED_TRACE(sample);
        std::string bytes =
            ZsTest::readTestFile(std::filesystem::path(ZS_SEPA_SAMPLE_DATA) / sample);
        const size_t begin = bytes.find("<PmtInf>");
        const size_t end = bytes.find("</PmtInf>");
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        // Removes the block together with its closing tag: the length runs from the opening tag to
        // the end of the nine characters of "</PmtInf>". What is left is still a document that can
        // be read.
        bytes.erase(begin, end + std::string("</PmtInf>").size() - begin);
        const std::string path = writePaymentFile("empty.xml", bytes);
        start();
        choose(path);
        EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorInvalidSEPAFile)
            << gui->lastPage().messageText();
        ASSERT_TRUE(gui->press(ButtonType::Retry));
        EXPECT_NE(gui->lastPage().messageText().find(path), std::string::npos);
        EXPECT_TRUE(http.posts().empty());
    }
}

// The activation flags act on the opened key file before it signs: the
// current user keys first, then the new ones; keys that are active are left
// alone.
TEST_F(UploadRun, TheActivationFlagsActivateTheCurrentKeysFirstThenTheNewOnes)
{
    struct Case {
        const char* flags;
        bool keysActive;
        std::vector<std::string> traced;
        std::vector<std::string> notTraced;
    };
    // The first two cases name the flags in opposite order and expect the same sequence, so the
    // order in the parameter does not matter. With active keys the current ones are skipped
    // silently, while the new-key step still runs when its flag is set.
    const Case cases[] = {
        {"ActivateUserKeys,ActivateNewUserKeys",
         false,
         {"Activating user keys...", "user ciph key activated", "user signing key activated",
          "Activating new user keys..."},
         {}},
        {"ActivateNewUserKeys,ActivateUserKeys",
         false,
         {"Activating user keys...", "Activating new user keys..."},
         {}},
        {"ActivateUserKeys", true, {}, {"Activating user keys...", "Activating new user keys..."}},
        {"ActivateUserKeys", false, {"Activating user keys..."}, {"Activating new user keys..."}},
        {"ActivateNewUserKeys", true, {"Activating new user keys..."}, {"Activating user keys..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + (c.keysActive ? ", keys active" : ", keys inactive"));
        ZsTest::RdhKeyFileOptions options;
        options.kind = ZsTest::RdhKind::Rdh2Ebics;
        options.keyState.setUserCipherKeyActive(c.keysActive).setUserSigningKeyActive(c.keysActive);
        // Each pass needs an unused file, as the run before has changed the key states in it. The
        // page is signed after this, since the signature has to come from the bank key of the file
        // just written.
        keyFile = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
        http = ZsTest::RecordingHttpServices();
        // The logger collects across runs. With the old one, a line from an earlier pass would
        // break the check for lines that must not appear.
        logger = SecurityApi::makeHeapObject<Logger>();
        set("ModeFlags", c.flags);
        signAsBank();
        start();
        choose(
            writePaymentFile("jan.dta", ZsTest::Dta::dtausFile(ZsTest::Dta::recordC("0187", 2))));
        signWithPassword();
        auto parts = http.postedParts();
        ASSERT_EQ(parts["ReturnCode"].content, "0") << parts["ReturnMessage"].content;
        const std::string trace = logger->getTraceText();
        // Each search begins behind the previous hit, so the lines must appear in the listed order
        // and not merely somewhere. "Activating user keys..." is no part of "Activating new user
        // keys...", so the two cannot be mistaken for each other.
        size_t at = 0;
        for (const std::string& line : c.traced) {
            const size_t found = trace.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << " after " << at << "\n" << trace;
            at = found + line.size();
        }
        for (const std::string& line : c.notTraced) {
            EXPECT_EQ(trace.find(line), std::string::npos) << line;
        }
    }
}

// The browser refuses the first result post: the file is in the results by
// then, so the Retry of the error page leads back to the file page, and
// the file is signed and posted again only after its summary was confirmed
// once more; an empty file is never signed.
TEST_F(UploadRun, AFailedFinishRetriesFromTheFilePageAndSignsTheFileAgain)
{
    signAsBank();
    // Repeats the steps of start() by hand, because the post service has to be exchanged between
    // creating the start data and passing it to startPlugin.
    gui = ZsTest::RecordingGui::create(params);
    gui->setSize(640, 480);
    gui->setPrinterMaker([this] { return prints.makePrinter(); });
    main = createPluginMain(params, logger).cast<UploadSoftMain>();
    ASSERT_TRUE(main);
    main->setRdhDiskPath(keyFile.path.string());
    StartData data = http.startData(gui, BrowserType::NativeMessaging, "");
    // Shared between the test and the callback, so the test can see afterwards that the refusal
    // really took place.
    auto refusals = std::make_shared<int>(1);
    // Keeps the recorder's own service, to which the replacement hands every post it does not
    // refuse.
    const BrowserCallbacks::HttpPostService recording = data.httpPost;
    data.httpPost = BrowserCallbacks::HttpPostService(
        new SecurityApi::FunctionCallback<BrowserCallbacks::HttpPostParams>(
            [refusals, recording](BrowserCallbacks::HttpPostParams post) {
                // The first post throws before it reaches the recorder, which therefore stays
                // empty. The counter drops from 1 to 0, and the second post goes through.
                if (*refusals > 0) {
                    --*refusals;
                    throw SecurityApi::SimpleException("the browser refused the post", __LINE__,
                                                       __FILE__);
                }
                recording->invoke(std::move(post));
            }));
    main->startPlugin(std::move(data));

    const std::string bytes = ZsTest::Dta::dtausFile(ZsTest::Dta::recordC("0187", 2));
    const std::string path = writePaymentFile("jan.dta", bytes);
    choose(path);
    signWithPassword();
    // Tells a refused post from a run that stopped earlier and never tried to post; both would
    // leave the recorder empty.
    ASSERT_EQ(*refusals, 0);
    EXPECT_TRUE(http.posts().empty());
    ASSERT_TRUE(gui->hasButton(ButtonType::Retry)) << gui->lastPage().messageText();

    ASSERT_TRUE(gui->press(ButtonType::Retry));
    EXPECT_NE(gui->lastPage().messageText().find("You have selected the following file: " + path),
              std::string::npos)
        << gui->lastPage().messageText();
    EXPECT_TRUE(http.posts().empty());
    // No Browse is needed, as the choice was kept. Next reads the file again and shows its only
    // summary, which offers Sign at once.
    ASSERT_TRUE(gui->press(ButtonType::Next));
    signWithPassword();
    auto parts = http.postedParts();
    ASSERT_EQ(parts["ReturnCode"].content, "0") << parts["ReturnMessage"].content;
    // The second post has to carry the full file and a signature over it. Content left over from
    // the first attempt, or an empty file, would fail one of these two checks.
    EXPECT_EQ(ZsTest::inflateZlib(parts["UploadFile"].content), bytes);
    EXPECT_TRUE(ZsTest::opensslVerifyDigest(
        *keyFile.userDecryptionKey, ByteArray(sha256(bytes)),
        Tools::base64ToByteArray(parts["SignatureValue"].content), EVP_sha256()));
}
