// The key-file letter-init mode and the set-up pages inside the process,
// with the recording dialog: new and existing files, the reserved versioned
// names, the bank key's hash, the user id and the INI letter. The runs
// through the native host are in the native-service tests.
#include "SoftModes/LetterInitSoftMain.h"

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

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;

namespace {

// The tests type this password for the key files that writeRdhKeyFile makes with its default
// options, and also choose it for new files, so a file made by one run can be opened by the next.
const std::string kPassword = "secret.word";

// Binary mode and the stream-buffer iterators keep each byte, blanks and line ends included, so
// two results can be compared to prove that a key file was not touched.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives one "name:size" string per entry. With the size in the string, comparing two listings
// notices a file that was rewritten with another length as well as one that came or went.
std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string() + ":" + std::to_string(entry.file_size()));
    }
    // directory_iterator promises no order, so the names are sorted to make listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Holds one run of the mode at a time. A test edits values, calls start and then presses buttons
// on the recording dialog; result reads what was posted. Members are destroyed in reverse order,
// so the mode and the dialog go before the temporary folder in which the mode may still have a
// reserved file to remove.
class LetterInitRun : public ::testing::Test {
protected:
    // The bank key is a reference to a shared test key. Its public half goes into the parameters
    // and its private half signs them in start, so both describe the same bank.
    LetterInitRun() : bank(ZsTest::rsaTestKey(2048))
    {
        values = {
            {"Type", "application/x-quenor-sealkit-ebics-software"},
            {"Mode", "init"},
            {"ReturnURL", "https://bank.example/return"},
            {"ReturnTarget", "result"},
            {"SecurityMethod", "X002/A005"},
            {"CountryCode", "280"},
            {"BankCode", "12345678"},
            {"CommunicationAddress", "https://bank.example/ebics"},
            {"UserID", "USER1"},
            {"BankSignKeyNumber", "1"},
            {"BankSignKeyVersion", "2"},
            {"BankSignKeyModulus", Tools::byteArrayToBase64(bank.publicKey.getModulus())},
            {"BankSignKeyExponent", Tools::byteArrayToBase64(bank.publicKey.getExponent())},
        };
    }

    // May be called more than once in a test: parameters, services, dialog and mode are all
    // replaced, while the folder, the settings and the logger stay. A test must change values
    // before the call, as later edits do not reach the parameters.
    void start(const std::string& rememberedPath)
    {
        params = SecurityApi::makeHeapObject<InputParameters>();
        for (const auto& [name, value] : values) {
            params->set(name, value);
        }
        // The signed text is built from the parameters, so all of them have to be set before it,
        // and the signature comes last.
        const ByteArray text = VerifyProcessor::buildInitSignedParameterText(nullptr, params);
        params->set("BankSignature",
                    Tools::byteArrayToBase64(ZsTest::opensslSign(bank, text, EVP_sha256(), false)));
        http = std::make_unique<ZsTest::RecordingHttpServices>();
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(640, 480);
        // The printer is made on demand from the fixture's capture, so a test can decide just
        // before the print step whether there is an answer.
        gui->setPrinterMaker([this] { return capture.makePrinter(); });
        // The factory chooses the mode object from the parameters; the cast proves that these ones
        // lead to the letter-init mode.
        main = createPluginMain(params, logger).cast<LetterInitSoftMain>();
        ASSERT_TRUE(main);
        // The remembered path has to be known before the start, because the first pages already
        // work with it.
        main->setRdhDiskPath(rememberedPath);
        main->startPlugin(http->startData(gui, BrowserType::NativeMessaging, ""));
    }

    // The new-password page and its repeat.
    void enterNewPassword(const std::string& first, const std::string& second)
    {
        // Stops after the second Next without checking the page that follows, as equal and unequal
        // passwords lead to different ones. A failed ASSERT leaves only this helper, and the
        // caller's next check then reports the wrong page.
        ASSERT_EQ(gui->lastPage().messageId(), MsgId::DiskPleaseEnterInitialPin);
        gui->typeText(first);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        ASSERT_EQ(gui->lastPage().messageId(), MsgId::DiskPleaseReEnterInitialPin);
        gui->typeText(second);
        ASSERT_TRUE(gui->press(ButtonType::Next));
    }

    // Reads the last post of the current run and is empty while the run goes on. It returns a
    // copy, so indexing a missing field yields an empty string and the comparison fails instead of
    // throwing.
    std::map<std::string, std::string> result() const
    {
        std::map<std::string, std::string> fields;
        if (!http->posts().empty()) {
            for (const auto& [name, value] : ZsTest::formFields(http->posts().back().data)) {
                fields[name] = value;
            }
        }
        return fields;
    }

    ZsTest::SettingsSandbox settings;
    ZsTest::TempDir dir;
    const ZsTest::TestRsaKey& bank;
    std::map<std::string, std::string> values;
    ZsTest::PrintCapture capture;
    HeapObjectPtr<InputParameters> params;
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    std::unique_ptr<ZsTest::RecordingHttpServices> http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<LetterInitSoftMain> main;
};

} // namespace

TEST(LetterInitHash, BytesAreUpperCaseHexPairsJoinedByColons)
{
    // Three bytes give three pairs with two colons between them, and the leading zero of 0A is
    // kept. No bytes give no colon.
    EXPECT_EQ(LetterInitSoftMain::formatHash(ByteArray::fromHex("0ABC01")), "0A:BC:01");
    EXPECT_EQ(LetterInitSoftMain::formatHash(ByteArray()), "");
}

TEST_F(LetterInitRun, ANewEbicsFileKeepsOneReservedNameAndEndsWithTheUserKeysAndTheLetter)
{
    const std::filesystem::path remembered = dir.path() / "bank.key";
    start(remembered.string());
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::DiskInitDiskChooseNewOrExistingFile);
    EXPECT_EQ(gui->lastPage().buttonTypes()[0], ButtonType::CreateNew);
    EXPECT_EQ(gui->lastPage().buttonTypes()[2], ButtonType::UseExisting);

    // Showing the new-file page again keeps the one reservation; Back gives
    // it up.
    ASSERT_TRUE(gui->press(ButtonType::CreateNew));
    // bank.key does not exist when the run starts, so the one entry found here is the name that
    // the new-file page has reserved in the folder.
    const std::vector<std::string> reserved = filesIn(dir.path());
    ASSERT_EQ(reserved.size(), 1u);
    ASSERT_TRUE(gui->press(ButtonType::Back));
    EXPECT_TRUE(filesIn(dir.path()).empty());
    ASSERT_TRUE(gui->press(ButtonType::CreateNew));
    // An empty answer stands for a closed file dialog. The listing afterwards must equal the first
    // one, so neither a second name nor another size may appear.
    gui->answerFileName("");
    ASSERT_TRUE(gui->press(ButtonType::Browse)); // cancelled: same page, same name
    EXPECT_EQ(filesIn(dir.path()), reserved);
    const std::string proposed = main->getKeyFilePath();
    EXPECT_NE(gui->lastPage().messageText().find(proposed), std::string::npos);

    ASSERT_TRUE(gui->press(ButtonType::Next));
    enterNewPassword(kPassword, kPassword);
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::ConfirmBankKeyHashValue);
    ASSERT_TRUE(gui->press(ButtonType::Accept));
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::IniLetterWillBePrinted);
    // The answer has to be in place before Next, since that press starts the printing; without it
    // the print counts as cancelled, as the print-failure test shows.
    capture.answerRecording();
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::IniLetterPrintedSuccessfully);
    ASSERT_TRUE(gui->press(ButtonType::Next));

    std::map<std::string, std::string> fields = result();
    EXPECT_EQ(fields["ReturnCode"], "0");
    EXPECT_EQ(fields["UserID"], "USER1");
    EXPECT_FALSE(fields["UserSignKeyModulus"].empty());
    EXPECT_FALSE(fields["SignatureTimestamp"].empty());
    // The reserved name has become the real key file: it is the path the mode now remembers, it
    // has content, and it is still the only entry in the folder.
    EXPECT_EQ(main->getRdhDiskPath(), proposed);
    EXPECT_GT(std::filesystem::file_size(proposed), 0u);
    EXPECT_EQ(filesIn(dir.path()).size(), 1u);
    // The printed letter must name the user as a text of its own, not just as part of a longer
    // one, because find compares whole strings.
    const auto& texts = capture.lastDocument().texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "USER1"), texts.end());
}

TEST_F(LetterInitRun, AReservationGivenUpIsRemovedAndAKeyFileIsNeverProposedForANewFile)
{
    ZsTest::RdhKeyFileOptions options;
    options.kind = ZsTest::RdhKind::Rdh2;
    const ZsTest::RdhKeyFile existing = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    // Taken before the run, so the last check can show that reserving and giving up names left the
    // existing key file byte for byte the same.
    const std::string before = readAll(existing.path);
    values["Type"] = "application/x-quenor-sealkit-hbci-software";
    values["SecurityMethod"] = "";
    start(existing.path.string());
    ASSERT_TRUE(gui->press(ButtonType::CreateNew));
    const std::string proposed = main->getKeyFilePath();
    EXPECT_NE(proposed, existing.path.string());
    // Two entries: the key file and the reservation beside it.
    EXPECT_EQ(filesIn(dir.path()).size(), 2u);

    // The user browses to the key file itself: another name is proposed.
    gui->answerFileName(existing.path.string());
    // The chosen path is an existing key file, which a new file must not replace, so the page
    // moves to a different name instead of taking the answer.
    ASSERT_TRUE(gui->press(ButtonType::Browse));
    EXPECT_NE(main->getKeyFilePath(), existing.path.string());
    ASSERT_TRUE(gui->press(ButtonType::Back));
    ASSERT_TRUE(gui->press(ButtonType::UseExisting));
    EXPECT_NE(gui->lastPage().messageText().find(existing.path.string()), std::string::npos);
    // Going back gave up the reservation, so the key file is alone again.
    EXPECT_EQ(filesIn(dir.path()).size(), 1u);

    ASSERT_TRUE(gui->press(ButtonType::Back));
    ASSERT_TRUE(gui->press(ButtonType::CreateNew));
    EXPECT_EQ(filesIn(dir.path()).size(), 2u);
    // Both pointers are dropped without a button being pressed. The reservation made just above
    // has to disappear with them, which takes the folder from two entries back to one.
    main = nullptr; // the run ends here
    gui = nullptr;
    EXPECT_EQ(filesIn(dir.path()).size(), 1u);
    EXPECT_EQ(readAll(existing.path), before);
}

TEST_F(LetterInitRun, AnExistingFileIsSetUpAndAPrintFailureIsOfferedAgain)
{
    ZsTest::RdhKeyFileOptions options;
    options.kind = ZsTest::RdhKind::Rdh2Ebics;
    const ZsTest::RdhKeyFile existing = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    // With no user id in the parameters the mode has to get one in two steps: first the access in
    // the file is chosen, and later the id for the letter is asked for, with USER1 already filled
    // in.
    values["UserID"] = "";
    start(existing.path.string());
    ASSERT_TRUE(gui->press(ButtonType::UseExisting));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_EQ(gui->lastPage().inputField->name, "Pin");
    gui->typeText(kPassword);
    ASSERT_TRUE(gui->press(ButtonType::Init));
    // Without a user id the file's access is chosen from a list.
    ASSERT_TRUE(gui->lastPage().hasComboBox);
    gui->selectEntry(0);
    ASSERT_TRUE(gui->press(ButtonType::Next));
    ASSERT_TRUE(gui->press(ButtonType::Accept));
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::DiskPleaseEnterUserId);
    EXPECT_EQ(gui->lastPage().inputText.getText().value_or(""), "USER1");

    struct Typed {
        std::string userId;
        int32_t page;
    };
    // The bounds are 1 and 30: an empty id and one of 31 characters are turned down, and 30
    // passes. The error page has the input field itself, so the next id is typed there without a
    // Retry, and the accepted row has to be the last.
    const Typed typed[] = {
        {"", MsgId::ErrorPleaseReEnterUserIdWasWrong},
        {std::string(31, 'U'), MsgId::ErrorPleaseReEnterUserIdWasWrong},
        {std::string(30, 'U'), MsgId::IniLetterWillBePrinted},
    };
    for (const Typed& t : typed) {
        gui->typeText(t.userId);
        ASSERT_TRUE(gui->press(ButtonType::Next));
        EXPECT_EQ(gui->lastPage().messageId(), t.page) << t.userId.size();
    }

    ASSERT_TRUE(gui->press(ButtonType::Next)); // no printer answer: cancelled
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::ErrorPrintingIniLetterFailed);
    // Now a printer answer is ready, so the same step succeeds on Retry and the following Next
    // ends the run.
    capture.answerRecording();
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    EXPECT_EQ(result()["ReturnCode"], "0");
    // The id that was typed is posted, not the one proposed from the file.
    EXPECT_EQ(result()["UserID"], std::string(30, 'U'));
}

TEST_F(LetterInitRun, ParameterFailuresAndTheRejectedHashEndTheRun)
{
    struct Case {
        std::string name;
        std::map<std::string, std::string> changes;
        std::string code;
    };
    ZsTest::RdhKeyFileOptions options;
    options.kind = ZsTest::RdhKind::Rdh2Ebics;
    const ZsTest::RdhKeyFile existing = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    // A copy of the untouched parameters. Each case starts from it, so an emptied field of one
    // case does not carry over into the next.
    const std::map<std::string, std::string> base = values;
    const Case cases[] = {
        {"no address", {{"CommunicationAddress", ""}}, "901"},
        {"pkcs12 without name", {{"DiskType", "pkcs12"}}, "901"},
        {"no exponent", {{"BankSignKeyExponent", ""}}, "901"},
        {"user id of 31 bytes", {{"UserID", std::string(31, 'U')}}, "903"},
        {"hash rejected", {}, "101"},
    };
    for (const Case& c : cases) {
        values = base;
        for (const auto& [name, value] : c.changes) {
            values[name] = value;
        }
        start(existing.path.string());
        // A parameter failure may end the run during start, and then there is no page to press.
        // Where nothing has been posted yet, the loop goes on to the hash page, rejects the hash
        // in the case that expects 101 and accepts it in the others.
        if (http->posts().empty()) {
            ASSERT_TRUE(gui->press(ButtonType::UseExisting)) << c.name;
            ASSERT_TRUE(gui->press(ButtonType::Next));
            gui->typeText(kPassword);
            ASSERT_TRUE(gui->press(ButtonType::Init));
            ASSERT_TRUE(gui->press(c.code == "101" ? ButtonType::Reject : ButtonType::Accept));
        }
        EXPECT_EQ(result()["ReturnCode"], c.code) << c.name;
    }
    // The services are made anew by each start, so this looks at the last case alone, the rejected
    // hash.
    EXPECT_NE(http->posts().back().data.find("Cancelled"), std::string::npos);
}

TEST_F(LetterInitRun, AFileWithoutAnAccessGainsNoneBeforeTheSetUp)
{
    // A new file as it stands before its set-up: no access yet. The run that
    // made it removes it when the hash is rejected.
    start((dir.path() / "bank.key").string());
    ASSERT_TRUE(gui->press(ButtonType::CreateNew));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    enterNewPassword(kPassword, kPassword);
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::ConfirmBankKeyHashValue);
    const std::filesystem::path kept = dir.path() / "kept.key";
    // The copy is made while the hash page is up, since rejecting the hash removes the file of
    // this run. The copy thus keeps the state between creation and set-up.
    std::filesystem::copy_file(main->getKeyFilePath(), kept);
    ASSERT_TRUE(gui->press(ButtonType::Reject));
    EXPECT_EQ(result()["ReturnCode"], "101");
    // The comparison is with the whole listing, so both the removal of the run's own file and the
    // unchanged size of the copy are checked.
    EXPECT_EQ(
        filesIn(dir.path()),
        std::vector<std::string>{"kept.key:" + std::to_string(std::filesystem::file_size(kept))});

    // Such a file, set up by a later run and rejected there, stays as it was.
    const std::string before = readAll(kept);
    // The second run did not make this file. The same Reject that deleted the new file above must
    // therefore leave this one in place, with equal bytes and still as the remembered path.
    start(kept.string());
    ASSERT_TRUE(gui->press(ButtonType::UseExisting));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    gui->typeText(kPassword);
    ASSERT_TRUE(gui->press(ButtonType::Init));
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::ConfirmBankKeyHashValue);
    ASSERT_TRUE(gui->press(ButtonType::Reject));
    EXPECT_EQ(result()["ReturnCode"], "101");
    EXPECT_EQ(readAll(kept), before);
    EXPECT_EQ(main->getRdhDiskPath(), kept.string());
}

TEST_F(LetterInitRun, UnequalNewPasswordsAskForTheNewPasswordAgain)
{
    // With this flag the run must reach the password pages although the number and version of the
    // bank key are gone. They are erased rather than emptied, so start does not set them at all.
    values["ModeFlags"] = "NoBankKeysOnMedium";
    values.erase("BankSignKeyNumber");
    values.erase("BankSignKeyVersion");
    start((dir.path() / "fresh.key").string());
    ASSERT_TRUE(gui->press(ButtonType::CreateNew));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    // The repeat differs by one added character. Retry must go back to the first entry, not to the
    // repeat, as the user may have mistyped either one.
    enterNewPassword(kPassword, kPassword + "x");
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::ErrorNewPinsAreNotEqual);
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::DiskPleaseEnterInitialPin);
    EXPECT_TRUE(http->posts().empty());
}

TEST_F(LetterInitRun, WithoutCipherKeyAndLetterTheSigningKeyIsStoredTwiceAndTheRunEnds)
{
    ZsTest::RdhKeyFileOptions options;
    options.kind = ZsTest::RdhKind::Rdh2Ebics;
    const ZsTest::RdhKeyFile existing = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    // Leaves out the print pages, so Accept on the hash page is the last press and the result is
    // posted right after it.
    values["ModeFlags"] = "SkipUserIniLetter";
    start(existing.path.string());
    // The counterpart to the test with HideBankInformation: without that flag the first page shows
    // the bank code.
    EXPECT_NE(gui->lastPage().messageText().find("12345678"), std::string::npos);
    ASSERT_TRUE(gui->press(ButtonType::UseExisting));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    gui->typeText(kPassword);
    ASSERT_TRUE(gui->press(ButtonType::Init));
    ASSERT_TRUE(gui->press(ButtonType::Accept));
    EXPECT_EQ(result()["ReturnCode"], "0");
    EXPECT_TRUE(capture.documents().empty());
    // The parameters hold one bank key, the signing key with number 1 and version 2. The box must
    // return the same number, version and modulus for the cipher key, so the one key fills both
    // places.
    const auto box = main->getSecurityBox();
    EXPECT_EQ(box->getBankCiphKeyNumber(), 1);
    EXPECT_EQ(box->getBankCiphKeyVersion(), 2);
    EXPECT_EQ(box->getBankCiphKey().getModulus(), bank.publicKey.getModulus());
}

TEST_F(LetterInitRun, HiddenBankInformationAndAMissingFileUnderUseExistingFile)
{
    // Two flags in one value, separated by a comma; each has its own check below.
    values["ModeFlags"] = "HideBankInformation,UseExistingFile";
    start((dir.path() / "missing.key").string());
    EXPECT_EQ(gui->lastPage().messageText().find("12345678"), std::string::npos);
    EXPECT_NE(gui->lastPage().messageText().find("USER1"), std::string::npos);
    ASSERT_TRUE(gui->press(ButtonType::CreateNew));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    // The file does not exist, so under UseExistingFile Next gives an access error instead of
    // asking for a new password. The error is a page and not an ending, which is why nothing has
    // been posted.
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::ErrorAccessingFile);
    EXPECT_TRUE(http->posts().empty());
}

TEST_F(LetterInitRun, ANewRdh1FileAsksForItsUserIdOfOneToEightBytes)
{
    values["Type"] = "application/x-quenor-sealkit-hbci-software";
    values["SecurityMethod"] = "";
    values["DiskType"] = "rdh1";
    const std::filesystem::path fresh = dir.path() / "fresh.key";
    start(fresh.string());
    ASSERT_TRUE(gui->press(ButtonType::CreateNew));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    enterNewPassword(kPassword, kPassword);
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::DiskPleaseEnterUserIdForRdh1Disk);
    // Lengths 0 and 9 lie just outside the allowed 1 to 8. Retry returns to the entry page, so the
    // loop can type the next id, and after it the valid one.
    for (const std::string& userId : {std::string(), std::string(9, 'U')}) {
        gui->typeText(userId);
        ASSERT_TRUE(gui->press(ButtonType::Init));
        ASSERT_EQ(gui->lastPage().messageId(), MsgId::ErrorDiskInvalidUserIdForRdh1Disk);
        ASSERT_TRUE(gui->press(ButtonType::Retry));
    }
    // The rejected ids must not have left a file at this path.
    EXPECT_FALSE(std::filesystem::exists(fresh));
    gui->typeText(std::string(8, 'U'));
    ASSERT_TRUE(gui->press(ButtonType::Init));
    // Accepted: the medium is being created.
    const auto& pages = gui->pages();
    // The creation page may already have been replaced by a later one, so the search goes through
    // all recorded pages instead of the last.
    EXPECT_TRUE(std::any_of(pages.begin(), pages.end(), [](const ZsTest::RecordedPage& page) {
        return page.statusId() == MsgId::DiskCreatingMedium;
    }));
}

TEST_F(LetterInitRun, AKeyFileThatCannotBeWrittenGivesTheAccessPageWhoseRetryStartsAgain)
{
    ZsTest::RdhKeyFileOptions options;
    options.kind = ZsTest::RdhKind::Rdh2Ebics;
    const ZsTest::RdhKeyFile existing = ZsTest::writeRdhKeyFile(dir.path() / "user.key", options);
    start(existing.path.string());
    ASSERT_TRUE(gui->press(ButtonType::UseExisting));
    ASSERT_TRUE(gui->press(ButtonType::Next));
    // A folder takes the file's place: not even root can open it for writing.
    std::filesystem::remove(existing.path);
    // The swap comes after the file was chosen and before the password is entered, so choosing the
    // file still works and the access fails in the step behind Init.
    std::filesystem::create_directory(existing.path);
    gui->typeText(kPassword);
    ASSERT_TRUE(gui->press(ButtonType::Init));
    ASSERT_EQ(gui->lastPage().messageId(), MsgId::ErrorDiskErrorAccessingKeyFile);
    ASSERT_TRUE(gui->press(ButtonType::Retry));
    // Retry leads to the very first page rather than to the password page, so the user can pick
    // another file.
    EXPECT_EQ(gui->lastPage().messageId(), MsgId::DiskInitDiskChooseNewOrExistingFile);
    EXPECT_TRUE(http->posts().empty());
}
