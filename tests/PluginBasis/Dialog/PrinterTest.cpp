/*
 * Drives Printer from startDocument to print and checks what reaches the print device. newPage and
 * printText only collect entries, in one coordinate system where the pages lie below each other.
 * print hands them to a PrintOperation, which asks the scripted dialog for a device, scales each
 * entry into the page area and draws it. Most tests use a recording device, whose recording is
 * shared with the test and outlives the device; the last one writes real PostScript and reads it
 * back with Ghostscript.
 */
#include "Dialog/Printer.h"

#include "Common/Exceptions/SimpleException.h"
#include "Common/Exceptions/UserBreakException.h"
#include "Dialog/GuiOperationFactory.h"
#include "Dialog/PrintOperation.h"
#include "platform/ChildProcess.h"
#include "platform/PostScriptPrintDevice.h"
#include "support/RecordingPrintDevice.h"
#include "support/ScriptedSystemDialogs.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace ZeroradaRudazazUdozar;
using Platform::PrintRecording;
using Platform::RecordingPrintDeviceSetup;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;
namespace fs = std::filesystem;

namespace {

// A printer whose page area after the margins is exactly one logical page
// (468 × 742 pixels at 72 dots per inch), so entries are drawn unscaled.
RecordingPrintDeviceSetup unscaled()
{
    RecordingPrintDeviceSetup setup;
    setup.dpiX = 72;
    setup.dpiY = 72;
    // The margin is cut to whole pixels: 0.8 × 72 = 57.6 gives 57, and below 0.7 × 72 = 50.4 gives
    // 50. Adding both margins to the logical page makes the scale factor exactly 1.
    setup.physicalWidth = 468 + 2 * 57;  // margins: 0.8 inch = 57 pixels
    setup.physicalHeight = 742 + 2 * 50; // 0.7 inch = 50 pixels
    return setup;
}

// Shared set-up: the scripted dialogs answer the print dialog, the factory passes them to the
// operation, and the recording collects the device calls.
class PrintJob : public ::testing::Test {
protected:
    // The run callback of the dialog: the operation runs modally, and its
    // failures reach the printer's caller.
    HeapObjectPtr<Printer> makePrinter()
    {
        // The callback captures the fixture, so a printer must not be used after its test has
        // ended.
        Printer::RunCallback run(new SecurityApi::FunctionCallback<HeapObjectPtr<PrintOperation>>(
            [this](HeapObjectPtr<PrintOperation> operation) {
                ++runs;
                operation->start(nullptr, nullptr);
                // Rethrows the operation's failure on this thread; without the wait, print would
                // return as if the job had succeeded.
                operation->waitForCompletion();
            }));
        return makeHeapObject<Printer>(factory, run);
    }

    void answerRecording(RecordingPrintDeviceSetup setup = {})
    {
        // Adds the answer for one print dialog, so a test that prints twice calls this twice. The
        // lambda runs later, inside print, and therefore takes the setup by value. The devices of
        // one test write into the same recording.
        dialogs->answerPrinter([this, setup] {
            return std::make_unique<Platform::RecordingPrintDevice>(recording, setup);
        });
    }

    std::vector<std::string> pageCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& call : recording->callsCopy()) {
            // Keeps the start and end calls of document and page, and drops others such as
            // createFont.
            if (call.rfind("start", 0) == 0 || call.rfind("end", 0) == 0) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs =
        std::make_shared<Platform::ScriptedSystemDialogs>();
    // Must stay below the dialogs: members are initialised in the order of declaration, and the
    // factory is built from them.
    HeapObjectPtr<GuiOperationFactory> factory = makeHeapObject<GuiOperationFactory>(dialogs);
    std::shared_ptr<PrintRecording> recording = std::make_shared<PrintRecording>();
    int runs = 0;
};

TEST_F(PrintJob, PagesLieOneBelowTheOther)
{
    auto printer = makePrinter();
    printer->startDocument("Letter");
    // A braced list is evaluated from left to right, so the pages are created in this order.
    const Printing::Rect pages[] = {printer->newPage(), printer->newPage(), printer->newPage()};
    // Page n, counted from 0, reaches from n × 742 to (n + 1) × 742, while left and right stay the
    // same.
    EXPECT_EQ(pages[0], (Printing::Rect{0, 0, 468, 742}));
    EXPECT_EQ(pages[1], (Printing::Rect{0, 742, 468, 1484}));
    EXPECT_EQ(pages[2], (Printing::Rect{0, 1484, 468, 2226}));
    ASSERT_EQ(printer->getEntries()->getCount(), 3u);
    EXPECT_EQ((*printer->getEntries())[2].kind, Printing::KindPage);
    EXPECT_EQ((*printer->getEntries())[2].top, 1484);
}

TEST_F(PrintJob, ATextMovesTheCursorDownByOneRoundedLine)
{
    auto printer = makePrinter();
    const struct {
        int32_t size;
        float spacing;
        int32_t step;
    } cases[] = {{11, 1.5f, 17}, {15, 2.0f, 30}, {10, 1.0f, 10}, {9, 1.25f, 11}};
    // The step is size × spacing, rounded to the nearest whole number: 11 × 1.5 = 16.5 gives 17,
    // and 9 × 1.25 = 11.25 gives 11.
    for (const auto& c : cases) {
        // printText moves this rectangle in place, so each case starts with a fresh one.
        Printing::Rect cursor{10, 100, 400, 742};
        printer->printText("x", cursor, c.spacing, 1, c.size, 0);
        EXPECT_EQ(cursor.top, 100 + c.step) << c.size << " " << c.spacing;
        EXPECT_EQ(cursor.bottom, 742);
    }
    // No page was added in this test, so entry 0 is the text of the first case.
    const auto& entry = (*printer->getEntries())[0];
    EXPECT_EQ(entry.top, 100); // the entry keeps the cursor as it was
    EXPECT_EQ(entry.size, 11);
}

TEST_F(PrintJob, NothingToPrintShowsNoDialog)
{
    auto printer = makePrinter();
    printer->startDocument("Empty");
    printer->print();
    // Without entries print returns before the run callback, so no dialog needs an answer here.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(dialogs->printRequests().empty());
}

TEST_F(PrintJob, TextsAreDrawnOnTheirOwnPageWithinTheMargins)
{
    answerRecording(unscaled());
    auto printer = makePrinter();
    printer->startDocument("INI letter");
    printer->newPage();
    Printing::Rect cursor = printer->newPage();
    cursor.top = 800; // on the second page, 58 below its top
    printer->printText("Second page", cursor, 1.0f, Printing::FontTimes, 12, Printing::AlignCenter);
    printer->print();

    EXPECT_EQ(recording->documentName, u"INI letter");
    ASSERT_EQ(recording->texts.size(), 1u);
    const auto& text = recording->texts[0];
    EXPECT_EQ(text.text, u"Second page");
    // The top is taken relative to the text's own page: 800 - 742 = 58. The bottom 1484 becomes
    // 742 in the same way.
    EXPECT_EQ(text.rect, (Platform::DeviceRect{0, 58, 468, 742}));
    // The margins are applied by moving the origin, not by changing the rectangle.
    EXPECT_EQ(text.originX, 57);
    EXPECT_EQ(text.originY, 50);
    EXPECT_EQ(text.format, Platform::DrawTextCenter | Platform::DrawTextTop);
    EXPECT_EQ(text.mapMode, Platform::MapModeText);
    EXPECT_EQ(text.page, 2);
    EXPECT_EQ(text.font.faceName, u"TIMES");
    // A negative height asks for the character height rather than the cell height: 12 points at 72
    // dots per inch are 12 pixels.
    EXPECT_EQ(text.font.height, -12);
    EXPECT_EQ(text.font.weight, Platform::FontWeightNormal);
    const auto requests = dialogs->printRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].flags, Platform::PrintDialogReturnDc | Platform::PrintDialogNoWarning |
                                     Platform::PrintDialogNoSelection);
    EXPECT_EQ(requests[0].owner, factory->getOwner()->get());
    // The device is gone once print has returned; the recording can still be read because the test
    // shares its ownership.
    EXPECT_TRUE(recording->deviceDeleted);
}

TEST_F(PrintJob, PagesAreScaledIntoThePrintableAreaOfTheDevice)
{
    RecordingPrintDeviceSetup setup; // 600 dpi, 5100 × 6600 pixels
    setup.offsetX = 100;
    setup.offsetY = 50;
    answerRecording(setup);
    auto printer = makePrinter();
    printer->startDocument("Scaled");
    printer->newPage();
    printer->newPage();
    // Set by hand to lie on the second page, which covers 742 to 1484.
    Printing::Rect cursor{100, 800, 400, 1484};
    printer->printText("Courier", cursor, 1.5f, Printing::FontCourier, 11, Printing::AlignRight);
    printer->printText("Bold", cursor, 1.5f, Printing::FontTimesBold, 11, 7);
    printer->print();

    ASSERT_EQ(recording->texts.size(), 2u);
    // Page area: 5100 - 2 × 480 by 6600 - 2 × 420.
    const double fx = 4140 / 468.0, fy = 5760 / 742.0;
    const auto& courier = recording->texts[0];
    // Page coordinates are scaled and then cut to whole pixels: left 100 × 4140 / 468 = 884, top
    // (800 - 742) × 5760 / 742 = 450, right 3538. The bottom is the page's end and so the full
    // 5760.
    EXPECT_EQ(courier.rect,
              (Platform::DeviceRect{static_cast<int32_t>(100 * fx), static_cast<int32_t>(58 * fy),
                                    static_cast<int32_t>(400 * fx), 5760}));
    // Device coordinates begin at the printable area, so the offset of that area on the paper is
    // taken off the margin: 480 - 100 = 380 across and 420 - 50 = 370 down.
    EXPECT_EQ(courier.originX, 480 - 100);
    EXPECT_EQ(courier.originY, 420 - 50);
    EXPECT_EQ(courier.format, Platform::DrawTextRight);
    EXPECT_EQ(courier.font.faceName, u"COURIER NEW");
    // 11 × 600 / 72 = 91.67, which rounds to 92.
    EXPECT_EQ(courier.font.height, -92); // 11 points at 600 dpi, rounded
    EXPECT_EQ(courier.font.pitchAndFamily, Platform::FontPitchFixed);
    EXPECT_EQ(courier.font.quality, Platform::FontQualityAntialiased);
    EXPECT_EQ(courier.font.outPrecision, Platform::FontOutPrecisionOutline);
    const auto& bold = recording->texts[1];
    // The first text moved the cursor by 17, from 800 to 817. That is 75 below the top of the
    // second page and gives 582 device pixels.
    EXPECT_EQ(bold.rect.top, static_cast<int32_t>((800 + 17) % 742 * fy));
    EXPECT_EQ(bold.format, Platform::DrawTextLeft); // unknown alignments are left
    EXPECT_EQ(bold.font.faceName, u"TIMES");
    EXPECT_EQ(bold.font.weight, Platform::FontWeightBold);
    EXPECT_EQ(bold.font.pitchAndFamily, Platform::FontPitchVariable);
}

TEST_F(PrintJob, AnUnknownFontKeepsTheFontSelectedBefore)
{
    answerRecording(unscaled());
    auto printer = makePrinter();
    printer->startDocument("Fonts");
    Printing::Rect cursor = printer->newPage();
    printer->printText("bold", cursor, 1.0f, Printing::FontTimesBold, 10, 0);
    // 5 is no known font, so the size 30 has no effect either; a newly made font would differ in
    // height from the first one.
    printer->printText("same", cursor, 1.0f, 5, 30, 0);
    printer->print();
    ASSERT_EQ(recording->texts.size(), 2u);
    EXPECT_EQ(recording->texts[1].font, recording->texts[0].font);
    const auto calls = recording->callsCopy();
    // Counting createFont calls shows that the first font was really kept and not created a second
    // time with equal values.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("createFont", 0) == 0; }),
              1);
}

TEST_F(PrintJob, EachPageEntryEndsThePageBeforeIt)
{
    answerRecording(unscaled());
    auto printer = makePrinter();
    printer->startDocument("Two pages");
    Printing::Rect cursor = printer->newPage();
    printer->printText("one", cursor, 1.0f, 0, 10, 0);
    printer->printText("two", cursor, 1.0f, 0, 10, 0);
    cursor = printer->newPage();
    printer->printText("three", cursor, 1.0f, 0, 10, 0);
    printer->print();
    // The second page entry closes the first page, and the end of the job closes the last one. Two
    // texts on one page do not start another page.
    EXPECT_EQ(pageCalls(),
              (std::vector<std::string>{"startDocument Two pages", "startPage", "endPage",
                                        "startPage", "endPage", "endDocument"}));
    // The third text is the first one added after the second newPage call.
    EXPECT_EQ(recording->texts.at(2).page, 2);
}

TEST_F(PrintJob, ADocumentOfOnePageEntryPrintsNoPage)
{
    answerRecording(unscaled());
    auto printer = makePrinter();
    printer->startDocument("Blank");
    printer->newPage();
    printer->print();
    // The job itself is still started and ended, unlike a document without entries, for which no
    // dialog appears at all.
    EXPECT_EQ(pageCalls(), (std::vector<std::string>{"startDocument Blank", "endDocument"}));
}

TEST_F(PrintJob, ThePrinterServesOneDocumentAfterTheOther)
{
    // One answer for each of the two print calls, as each shows its own dialog.
    answerRecording(unscaled());
    answerRecording(unscaled());
    auto printer = makePrinter();
    printer->startDocument("First");
    Printing::Rect cursor = printer->newPage();
    printer->printText("a", cursor, 1.0f, 0, 10, 0);
    printer->print();
    // print empties the entry list, otherwise the second document would repeat the first.
    EXPECT_EQ(printer->getEntries()->getCount(), 0u);
    printer->startDocument("Second");
    cursor = printer->newPage();
    EXPECT_EQ(cursor.top, 0); // the page counter starts again
    printer->printText("b", cursor, 1.0f, 0, 10, 0);
    printer->print();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(recording->documentName, u"Second");
}

TEST_F(PrintJob, AnsiTextIsConvertedBeforeItIsKept)
{
    auto printer = makePrinter();
    Printing::Rect cursor{0, 0, 468, 742};
    // The bytes are Windows-1252: 0xFC, 0xDF and 0x80 are u umlaut, sharp s and the euro sign. The
    // literal is split because the "e" would otherwise be read as another hex digit of the escape
    // before it.
    printer->printAnsiText("Gr\xFC\xDF"
                           "e \x80",
                           cursor, 1.0f, 0, 10, 0);
    // The entry holds UTF-8, so later steps need not know the code page of the input.
    EXPECT_EQ((*printer->getEntries())[0].text, "Gr\u00FC\u00DFe \u20AC");
}

TEST_F(PrintJob, FailuresOfThePrintRunReachTheCaller)
{
    // The first two cases fail in the dialog, before there is a device; the other three fail at
    // successive steps of the job on a device that was opened.
    const struct {
        std::function<void()> prepare;
        std::string expected;
    } cases[] = {
        {[this] { dialogs->answerPrinterCancelled(); }, "UserBreakException: Operation aborted"},
        {[this] { dialogs->answerPrinterError(4104); }, "SimpleException: error in PrintDlg: 4104"},
        {[this] {
             RecordingPrintDeviceSetup setup;
             // Just one result is changed in each of these set-ups, so the error text names the
             // step that failed.
             setup.abortProcedureResult = -1;
             answerRecording(setup);
         },
         "SimpleException: error in SetAbortProc"},
        {[this] {
             RecordingPrintDeviceSetup setup;
             // Zero already counts as a failure when the document is started.
             setup.startDocumentResult = 0;
             answerRecording(setup);
         },
         "SimpleException: error in StartPrintJob"},
        {[this] {
             RecordingPrintDeviceSetup setup;
             setup.endDocumentResult = -1;
             answerRecording(setup);
         },
         "SimpleException: error in EndDoc"},
    };
    for (const auto& c : cases) {
        // Queues the dialog's answer right before the print call that uses it up, so the cases do
        // not mix.
        c.prepare();
        auto printer = makePrinter();
        printer->startDocument("Doomed");
        Printing::Rect cursor = printer->newPage();
        printer->printText("text", cursor, 1.0f, 0, 10, 0);
        // Stays in place when print returns normally, so a missing failure shows up in the
        // comparison.
        std::string seen = "no exception";
        try {
            printer->print();
        } catch (const SecurityApi::BaseException& e) {
            seen = e.getName() + ": " + e.getMessage();
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(PrintJob, WhilePrintingTheThreadsMessagesAreHandled)
{
    // A window of this thread serves as the probe: its messages are handled only if someone runs
    // this thread's message loop.
    Platform::registerWindowClass(Platform::WindowClass{u"zs-print-test", nullptr, true});
    const Platform::WindowHandle window =
        Platform::createWindow(u"zs-print-test", u"", 0, 0, 0, 1, 1, nullptr);
    // Posted, not sent: the message waits in the queue until it is fetched, and the test itself
    // does not fetch it.
    Platform::postMessage(window, Platform::MessageClose, 0, 0);

    answerRecording(unscaled());
    auto printer = makePrinter();
    printer->startDocument("Pump");
    Printing::Rect cursor = printer->newPage();
    printer->printText("x", cursor, 1.0f, 0, 10, 0);
    printer->print();
    // The abort procedure has to tell the device to go on; in between it handles the waiting
    // messages.
    EXPECT_TRUE(recording->abortProcedureContinued);
    EXPECT_FALSE(Platform::isWindow(window)); // the queued close was dispatched
}

// Ghostscript reads the PostScript that a real print job leaves in its file.
TEST_F(PrintJob, ATwoPageDocumentReachesThePrintFileAsPostScript)
{
    const std::string gs = Platform::findExecutable("gs");
    if (gs.empty()) {
        // Ghostscript is an outside program, so without it the test is skipped and not failed.
        GTEST_SKIP() << "Ghostscript (gs, Debian package ghostscript) is not installed";
    }
    ZsTest::TempDir dir;
    const fs::path file = dir.path() / "letter.ps";
    // The path is captured by value because the device is created later, inside print.
    dialogs->answerPrinter([file] {
        return std::make_unique<Platform::PostScriptPrintDevice>(
            Platform::PrintDestination{Platform::PrintDestination::Kind::File, {}, file.string()});
    });
    auto printer = makePrinter();
    printer->startDocument("INI letter");
    Printing::Rect cursor = printer->newPage();
    printer->printText("INI letter for Anna M\xC3\xBCller", cursor, 1.5f, Printing::FontTimesBold,
                       15, Printing::AlignCenter);
    printer->printText("Hash 01 23 45 67", cursor, 1.5f, Printing::FontCourier, 11, 0);
    // Reusing the variable moves all further text to the second page, since the position alone
    // decides where a text goes.
    cursor = printer->newPage();
    printer->printText("Signature", cursor, 1.5f, Printing::FontTimes, 11, Printing::AlignRight);
    printer->print();
    ASSERT_TRUE(fs::exists(file));

    // Ghostscript replaces %d with the page number, counted from 1, and writes one text file for
    // each page.
    const std::string pattern = (dir.path() / "page-%d.txt").string();
    // NOPAUSE and BATCH keep Ghostscript from waiting for a key between pages and from staying at
    // its prompt, so the child process ends by itself.
    const Platform::ChildProcessResult result =
        Platform::runChildProcess({gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                                   "-sOutputFile=" + pattern, file.string()},
                                  "", true);
    // Checked before the exit code, which says nothing about the print file if the program did not
    // start.
    ASSERT_TRUE(result.started);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    auto pageText = [&](int n) {
        return ZsTest::readTestFile(dir.path() / ("page-" + std::to_string(n) + ".txt"));
    };
    EXPECT_TRUE(fs::exists(dir.path() / "page-1.txt"));
    EXPECT_TRUE(fs::exists(dir.path() / "page-2.txt"));
    // A third file would mean that the job had sent an extra page after the last text.
    EXPECT_FALSE(fs::exists(dir.path() / "page-3.txt"));
    // The umlaut has to survive the way from UTF-8 through the PostScript font encoding and back
    // to UTF-8.
    EXPECT_NE(pageText(1).find("INI letter for Anna M\xC3\xBCller"), std::string::npos)
        << pageText(1);
    EXPECT_NE(pageText(1).find("Hash 01 23 45 67"), std::string::npos) << pageText(1);
    // Shows that the pages are kept apart: the text of the second page must not turn up on the
    // first.
    EXPECT_EQ(pageText(1).find("Signature"), std::string::npos);
    EXPECT_NE(pageText(2).find("Signature"), std::string::npos) << pageText(2);
}

} // namespace
