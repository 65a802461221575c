/*
 * Gives tests printers whose output can be checked on two levels. The run callback set up in
 * makePrinter copies an operation's title and entries into documents_, then starts the operation
 * and waits for it. The print dialog is scripted through the dialogs object that the factory also
 * holds, so an answer has to be given before the run that needs it. What reached the device is
 * checked separately, through the shared recording or by having Ghostscript turn a PostScript file
 * back into text.
 */
#include "support/PrintCapture.h"

#include "Dialog/PrintOperation.h"
#include "platform/ChildProcess.h"
#include "platform/PostScriptPrintDevice.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
namespace fs = std::filesystem;

namespace ZsTest {

std::vector<std::string> PrintCapture::Document::texts() const
{
    std::vector<std::string> result;
    for (const Printing::Entry& entry : entries) {
        if (entry.kind == Printing::KindText) {
            result.push_back(entry.text);
        }
    }
    return result;
}

std::vector<Printing::Entry> PrintCapture::Document::find(const std::string& text) const
{
    std::vector<Printing::Entry> result;
    for (const Printing::Entry& entry : entries) {
        if (entry.kind == Printing::KindText && entry.text == text) {
            result.push_back(entry);
        }
    }
    return result;
}

int PrintCapture::Document::pageCount() const
{
    int count = 0;
    for (const Printing::Entry& entry : entries) {
        // The comparison adds 1 for a page entry and 0 for others, so page, text, page gives 2.
        count += entry.kind == Printing::KindPage;
    }
    return count;
}

PrintCapture::PrintCapture()
    : dialogs(std::make_shared<Platform::ScriptedSystemDialogs>()),
      recording(std::make_shared<Platform::PrintRecording>()),
      factory(SecurityApi::makeHeapObject<GuiOperationFactory>(dialogs))
{
}

HeapObjectPtr<Printer> PrintCapture::makePrinter()
{
    // The callback captures this, so the PrintCapture must outlive the printers it made.
    Printer::RunCallback run(new SecurityApi::FunctionCallback<HeapObjectPtr<PrintOperation>>(
        [this](HeapObjectPtr<PrintOperation> operation) {
            Document document;
            document.title = operation->getTitle();
            // An operation without an entry list is still recorded, with its title and no entries.
            if (operation->getEntries()) {
                for (uint32_t i = 0; i < operation->getEntries()->getCount(); ++i) {
                    document.entries.push_back((*operation->getEntries())[i]);
                }
            }
            // Stored before the start, so the document stays in the list even when the run throws.
            documents_.push_back(std::move(document));
            operation->start(nullptr, nullptr);
            operation->waitForCompletion();
        }));
    return SecurityApi::makeHeapObject<Printer>(factory, run);
}

void PrintCapture::answerRecording()
{
    Platform::RecordingPrintDeviceSetup setup;
    setup.dpiX = 72;
    setup.dpiY = 72;
    // At 72 dots per inch 0.8 inch is 57.6 dots and 0.7 inch is 50.4; the fraction is dropped, and
    // each margin counts twice, once per side.
    setup.physicalWidth = Printing::PageWidth + 2 * 57;   // margins of 0.8 inch
    setup.physicalHeight = Printing::PageHeight + 2 * 50; // and 0.7 inch
    // The lambda holds its own reference to the recording and a copy of the setup, so it does not
    // depend on this object or on the local variable.
    dialogs->answerPrinter([recording = recording, setup] {
        return std::make_unique<Platform::RecordingPrintDevice>(recording, setup);
    });
}

void PrintCapture::answerPostScriptFile(const fs::path& file)
{
    dialogs->answerPrinter([file] {
        return std::make_unique<Platform::PostScriptPrintDevice>(
            Platform::PrintDestination{Platform::PrintDestination::Kind::File, {}, file.string()});
    });
}

const PrintCapture::Document& PrintCapture::lastDocument() const
{
    if (documents_.empty()) {
        throw std::logic_error("nothing was printed");
    }
    // The reference points into documents_, so a later print run can invalidate it; copy the
    // document to keep it across runs.
    return documents_.back();
}

std::optional<std::vector<std::string>> readPostScriptPages(const fs::path& file)
{
    const std::string gs = Platform::findExecutable("gs");
    if (gs.empty()) {
        return std::nullopt;
    }
    TempDir dir;
    const std::string pattern = (dir.path() / "page-%d.txt").string();
    // NOPAUSE and BATCH make Ghostscript run through all pages and exit by itself; otherwise it
    // would wait for input.
    const Platform::ChildProcessResult result =
        Platform::runChildProcess({gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                                   "-sOutputFile=" + pattern, file.string()},
                                  "", true);
    std::vector<std::string> pages;
    if (!result.started || result.exitCode != 0) {
        // ADD_FAILURE marks the test as failed but does not leave it, so callers still get an
        // empty list and must not index into it unchecked.
        ADD_FAILURE() << "Ghostscript could not read " << file << ": " << result.output;
        return pages;
    }
    // Ghostscript replaces %d by the page number starting at 1, so the loop ends at the first
    // missing number: page-1 and page-2 give two entries.
    for (int n = 1; fs::exists(dir.path() / ("page-" + std::to_string(n) + ".txt")); ++n) {
        pages.push_back(readTestFile(dir.path() / ("page-" + std::to_string(n) + ".txt")));
    }
    return pages;
}

} // namespace ZsTest
