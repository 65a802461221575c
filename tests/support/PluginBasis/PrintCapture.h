#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/GuiOperationFactory.h"
#include "Dialog/Printer.h"
#include "Dialog/Printing.h"
#include "support/RecordingPrintDevice.h"
#include "support/ScriptedSystemDialogs.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZsTest {

// Printers of the dialog model for tests. Every document a printer hands
// to its print run is kept (title and entries in document units) and then
// printed modally through the scripted print dialog: on the device that the
// next answer names, or not at all when there is none (the dialog counts as
// cancelled and the printer's caller sees UserBreakException).
class PrintCapture {
public:
    struct Document {
        std::string title;
        std::vector<ZeroradaRudazazUdozar::Printing::Entry> entries;

        // The texts in the order they were added.
        std::vector<std::string> texts() const;
        // The text entries whose text is exactly that one.
        std::vector<ZeroradaRudazazUdozar::Printing::Entry> find(const std::string& text) const;
        int pageCount() const;
    };

    PrintCapture();

    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::Printer> makePrinter();

    // The next print run draws on a RecordingPrintDevice at 72 dots per inch
    // whose page area within the margins is exactly one document page.
    void answerRecording();
    // The next print run writes PostScript to the file.
    void answerPostScriptFile(const std::filesystem::path& file);

    const std::vector<Document>& documents() const { return documents_; }
    // The document printed last; the test must have printed one.
    const Document& lastDocument() const;

    std::shared_ptr<Platform::ScriptedSystemDialogs> dialogs;
    std::shared_ptr<Platform::PrintRecording> recording;
    SecurityApi::HeapObjectPtr<ZeroradaRudazazUdozar::GuiOperationFactory> factory;

private:
    std::vector<Document> documents_;
};

// Ghostscript's reading (device txtwrite, UTF-8) of each page of a
// PostScript file; unset when Ghostscript (gs) is not installed. A run that
// fails ends the test with a failure and gives no pages.
std::optional<std::vector<std::string>> readPostScriptPages(const std::filesystem::path& file);

} // namespace ZsTest
