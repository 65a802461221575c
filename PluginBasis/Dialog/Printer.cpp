/*
 * Records a document as a flat list of page and text entries and passes it on as a print
 * operation. newPage() returns a rectangle that callers can use as the cursor for printText(),
 * which stores it and moves its top down. Pages share one continuous vertical axis, and
 * pageCounter_ gives each its place on it.
 */
#include "Dialog/Printer.h"

#include "Core/Tools.h"

#include <utility>

namespace ZeroradaRudazazUdozar {

namespace {

Printer::Entries emptyEntries()
{
    return SecurityApi::makeHeapObject<SecurityApi::HeapArray<Printing::Entry>>();
}

} // namespace

Printer::Printer(SecurityApi::HeapObjectPtr<GuiOperationFactory> factory, RunCallback run)
    : factory_(std::move(factory)), run_(std::move(run)),
      operation_(factory_->createPrintOperation()), entries_(emptyEntries())
{
}

bool Printer::startDocument(const std::string& title)
{
    pageCounter_ = 0;
    entries_ = emptyEntries();
    operation_ = factory_->createPrintOperation();
    operation_->setTitle(title);
    return true;
}

void Printer::print()
{
    if (entries_->getCount() == 0) {
        return;
    }
    // The operation and the entries are swapped for fresh ones before the callback runs. If the
    // run throws, the document is already gone from here, and a second print() does nothing.
    SecurityApi::HeapObjectPtr<PrintOperation> operation =
        std::exchange(operation_, factory_->createPrintOperation());
    operation->setEntries(std::exchange(entries_, emptyEntries()));
    if (run_) {
        run_->invoke(std::move(operation));
    }
}

Printing::Rect Printer::newPage()
{
    // With two pages already begun, the third covers 1484 to 2226.
    const Printing::Rect page{0, Printing::PageHeight * pageCounter_, Printing::PageWidth,
                              Printing::PageHeight * pageCounter_ + Printing::PageHeight};
    Printing::Entry entry;
    entry.kind = Printing::KindPage;
    entry.left = page.left;
    entry.top = page.top;
    entry.right = page.right;
    entry.bottom = page.bottom;
    entries_->add(entry);
    ++pageCounter_;
    return page;
}

void Printer::printAnsiText(const std::string& text, Printing::Rect& cursor, float spacing,
                            int32_t font, int32_t size, int32_t align)
{
    printText(ansiToUtf8(text), cursor, spacing, font, size, align);
}

void Printer::printText(const std::string& text, Printing::Rect& cursor, float spacing,
                        int32_t font, int32_t size, int32_t align)
{
    Printing::Entry entry;
    entry.kind = Printing::KindText;
    entry.text = text;
    entry.left = cursor.left;
    entry.top = cursor.top;
    entry.right = cursor.right;
    entry.bottom = cursor.bottom;
    entry.spacing = spacing;
    entry.font = font;
    entry.size = size;
    entry.align = align;
    entries_->add(entry);
    // Size 12 with spacing 1.2 gives 14.4 + 0.5, cut to 14. The text is not measured and the
    // page's bottom is not checked, so callers decide when to call newPage().
    cursor.top += static_cast<int32_t>(static_cast<float>(size) * spacing + 0.5f);
}

} // namespace ZeroradaRudazazUdozar
