#pragma once

#include "Common/Media/Callback.h"
#include "Common/Objects/HeapArray.h"
#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Dialog/GuiOperationFactory.h"
#include "Dialog/PrintOperation.h"
#include "Dialog/Printing.h"

#include <cstdint>
#include <string>

namespace ZeroradaRudazazUdozar {

// Collects a document page by page in document units (pages of 468 by 742
// one below the other); nothing reaches a printer before print(), which
// hands the document to a print operation that the run callback runs
// modally. Serves one document after the other.
class Printer : public SecurityApi::HeapObject {
public:
    using Entries = SecurityApi::HeapObjectPtr<SecurityApi::HeapArray<Printing::Entry>>;
    using RunCallback = SecurityApi::HeapObjectPtr<
        SecurityApi::Callback<SecurityApi::HeapObjectPtr<PrintOperation>>>;

    Printer(SecurityApi::HeapObjectPtr<GuiOperationFactory> factory, RunCallback run);

    // Begins a new document with that title; always true.
    virtual bool startDocument(const std::string& title);
    // Prints the collected document; failures of the run (UserBreakException
    // when the print dialog was cancelled) reach the caller. Without
    // entries nothing happens.
    virtual void print();
    // Starts a new page; returns its rectangle.
    virtual Printing::Rect newPage();
    // As printText, with a text in the ANSI code page.
    virtual void printAnsiText(const std::string& text, Printing::Rect& cursor, float spacing,
                               int32_t font, int32_t size, int32_t align);
    // Adds a text at the cursor and moves the cursor's top down by one line
    // (size × spacing, rounded half up).
    virtual void printText(const std::string& text, Printing::Rect& cursor, float spacing,
                           int32_t font, int32_t size, int32_t align);

    // The entries collected so far.
    const Entries& getEntries() const noexcept { return entries_; }

private:
    int32_t pageCounter_ = 0;
    SecurityApi::HeapObjectPtr<GuiOperationFactory> factory_;
    RunCallback run_;
    SecurityApi::HeapObjectPtr<PrintOperation> operation_;
    Entries entries_;
};

} // namespace ZeroradaRudazazUdozar
