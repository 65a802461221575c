/*
 * Prints a letter from a started run and checks its title, its text and the name of the print job.
 * run() links the parts: the recording dialog takes its printer from `capture`, and the mode gets
 * that dialog at the start, so whatever printDocument() prints can be read from `capture`. How the
 * print dialog is answered must be settled before printing.
 */
#include "Core/PluginMain.h"

#include "Common/Exceptions/UserBreakException.h"
#include "Core/PluginMainFactory.h"
#include "Signing/IniLetter.h"
#include "support/ExceptionMessage.h"
#include "support/PrintCapture.h"
#include "support/RecordingGui.h"
#include "support/RecordingHttpServices.h"
#include "support/SettingsSandbox.h"
#include "support/TestMode.h"

#include <gtest/gtest.h>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::ByteArray;
using SecurityApi::HeapObjectPtr;

namespace {

class PrintDocument : public ::testing::Test {
protected:
    // A started run of the test mode whose dialog prints through `capture`.
    ZsTest::TestMode& run(const std::string& language)
    {
        params->set("Type", "application/x-quenor-sealkit-ebics-chipcard");
        params->set("ReturnURL", "https://bank.example/return");
        params->set("ReturnTarget", "result");
        params->set("Language", language);
        gui = ZsTest::RecordingGui::create(params);
        gui->setSize(400, 300);
        // The lambda refers to the fixture through `this`, so it is only valid while the fixture
        // lives.
        gui->setPrinterMaker([this] { return capture.makePrinter(); });
        main = createPluginMain(params, logger, table).cast<ZsTest::TestMode>();
        main->startPlugin(http.startData(gui, BrowserType::NativeMessaging, ""));
        return *main;
    }

    // Uses a made-up modulus of 128 bytes and the exponent 010001 in hex, which is 65537. The
    // content is the same in both languages.
    HeapObjectPtr<IniLetter> letter() const
    {
        return SecurityApi::makeHeapObject<IniLetter>(
            IniLetter::KindEbics, ByteArray(128, 0xC5), ByteArray::fromHex("010001"), 1, 1, "",
            "USER1", SecurityMethod::parseEbics("X002/A005"));
    }

    ZsTest::SettingsSandbox settings;
    ZsTest::PrintCapture capture;
    HeapObjectPtr<InputParameters> params = SecurityApi::makeHeapObject<InputParameters>();
    HeapObjectPtr<Logger> logger = SecurityApi::makeHeapObject<Logger>();
    ZsTest::RecordingHttpServices http;
    HeapObjectPtr<ZsTest::RecordingGui> gui;
    HeapObjectPtr<ZsTest::TestMode> main;
    std::array<ModeRow, 38> table = ZsTest::modeTableForRunSuites();
};

TEST_F(PrintDocument, TheLetterIsPrintedUnderTheJobTitleOfTheRunsLanguage)
{
    const struct {
        const char* language;
        const char* title;
        std::u16string jobName;
    } cases[] = {{"de", "INI-Brief", u"INI-Brief"}, {"en", "INI letter", u"INI letter"}};
    for (const auto& c : cases) {
        ZsTest::TestMode& mode = run(c.language);
        // Has the print dialog accepted and the job recorded. Without this call printing ends as
        // cancelled, as the next test shows.
        capture.answerRecording();
        EXPECT_TRUE(mode.printDocument(*letter()));
        EXPECT_EQ(capture.lastDocument().title, c.title);
        // Only the title and the job name follow the language; the first text on the letter stays
        // German in the English run too.
        EXPECT_EQ(capture.lastDocument().texts().front(), "INI-Brief");
        EXPECT_EQ(capture.recording->documentName, c.jobName);
    }
}

TEST_F(PrintDocument, ACancelledPrintDialogReachesTheMode)
{
    // answerRecording() is left out on purpose, so the exception must pass through printDocument()
    // to the caller.
    ZsTest::TestMode& mode = run("en");
    EXPECT_EQ(
        ZsTest::messageOf<SecurityApi::UserBreakException>([&] { mode.printDocument(*letter()); }),
        "Operation aborted");
}

} // namespace
