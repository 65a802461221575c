/*
 * Prints the German accompanying slips for payment files, as a table of labels and values under
 * centred headings. The public slip functions pass printDocument a callback that builds a SlipPage
 * for each page, prints its headings and then its rows; the binary slip goes on below the table
 * with the start and end of the file. Positions are kept in rectangles that printing moves down,
 * so the order of the calls is the order on the paper.
 */
#include "Upload/AccompanyingSlip.h"

#include "Signing/PrintIniLetter.h"
#include "Upload/BinaryFileSlip.h"
#include "Upload/SummaryFormats.h"

#include <string_view>

namespace ZeroradaRudazazUdozar {

namespace {

using Printing::AlignCenter;
using Printing::AlignLeft;
using Printing::FontCourier;
using Printing::FontTimes;
using Printing::FontTimesBold;
using Printing::Rect;

constexpr float kSpacing = 1.5f;
constexpr float kWideSpacing = 3.0f;
constexpr float kNarrowSpacing = 1.2f; // principal lines

// A new page of a slip: its headings and the table of labels and values,
// whose label column is `split` of the page wide.
class SlipPage {
public:
    // Constructing the object starts the new page. The split is cut to a whole number: with left
    // 100, right 1101 and split 0.5 the width is 1001, 500.5 becomes 500, and the columns meet at
    // 600.
    SlipPage(Printer& printer, double split) : printer_(printer), cursor_(printer.newPage())
    {
        const int32_t width = cursor_.right - cursor_.left;
        splitAt_ = cursor_.left + static_cast<int32_t>(split * width);
    }

    // Also lays out both columns anew below the heading, so at least one heading must come before
    // the first row. Rows do not move cursor_, so a heading printed after rows would start again
    // at their top.
    void heading(const std::string& text, float spacing)
    {
        printer_.printText(text, cursor_, spacing, FontTimesBold, 15, AlignCenter);
        labels_ = cursor_;
        labels_.right = splitAt_;
        values_ = cursor_;
        values_.left = splitAt_;
    }

    void kindHeading(PaymentKind kind)
    {
        heading(kind == PaymentKind::CreditTransfers ? "- Gutschriften -" : "- Lastschriften -",
                kWideSpacing);
    }

    // Label and value each move their own column, so both get the same spacing to keep the next
    // row level. An empty label leaves the value alone in the right column.
    void row(const std::string& label, const std::string& value, float spacing = kSpacing)
    {
        printer_.printText(label, labels_, spacing, FontTimesBold, 11, AlignLeft);
        printer_.printText(value, values_, spacing, FontTimes, 11, AlignLeft);
    }

    // The full width below the table.
    Rect& below()
    {
        // Rows moved only the columns, so the full-width cursor is first brought down to the end
        // of the label column. The caller gets a reference into the page and must not use it after
        // the page is gone.
        cursor_.top = labels_.top;
        return cursor_;
    }

private:
    // Held by reference, so a page must not outlive the printer that the printDocument callback
    // receives.
    Printer& printer_;
    Rect cursor_;
    int32_t splitAt_ = 0;
    Rect labels_;
    Rect values_;
};

// The label follows the same rule as kindHeading: credit transfers get one wording, and every
// other kind gets that of direct debits.
const char* executionDateLabel(PaymentKind kind)
{
    return kind == PaymentKind::CreditTransfers ? "Ausführungstermin:" : "Fälligkeitstermin:";
}

// Only one of the two contents is used: bytes for the hex block, text for the readable form.
void printFilePart(Printer& printer, Rect& cursor, const std::string& label,
                   const SecurityApi::ByteArray& bytes, const std::string& text, bool asText)
{
    if (!asText) {
        printHexBlock(printer, label, bytes, 22, cursor);
        return;
    }
    printer.printText(label, cursor, kSpacing, FontTimesBold, 11, AlignLeft);
    printWrappedText(printer, text, 60, cursor, kSpacing, FontCourier, 11, AlignLeft);
    // The empty text sets the part off from whatever is printed next on the same cursor.
    printer.printText("", cursor, kSpacing, FontCourier, 11, AlignLeft);
}

} // namespace

void printDtausSlipPage(Printer& printer, const DtausSummary& summary, const std::string& fileName)
{
    // The label column takes 45 percent of the width here; each slip sets its own share.
    SlipPage page(printer, 0.45);
    page.heading("Begleitzettel für Inlandszahlungsverkehr", kSpacing);
    page.kindHeading(summary.getKind());
    page.row("Name der DTAUS-Datei:", fileName, kWideSpacing);
    page.row("Bankleitzahl des Absenders:", summary.getSenderBankCode());
    page.row("Kontonummer:", summary.getAccountNumber());
    page.row("Auftraggeber:", summary.getPrincipal(), kWideSpacing);
    page.row("Erstellungsdatum:", formatSlipDate(summary.getCreationDate()));
    // The counts and check sums are printed as the summary returns them; only dates and the amount
    // are formatted.
    page.row("Anzahl der C-Sätze:", summary.getRecordCount());
    page.row("Summe der Beträge (EUR):", formatSlipAmount(summary.getAmountSum()));
    page.row("Summe der Kontonummern:", summary.getAccountNumberSum());
    page.row("Summe der Bankleitzahlen:", summary.getBankCodeSum());
    page.row(executionDateLabel(summary.getKind()), formatSlipDate(summary.getExecutionDate()));
}

void printSepaSlipPage(Printer& printer, const SepaSummary& summary, const std::string& fileName)
{
    SlipPage page(printer, 0.35);
    page.heading("Begleitzettel SEPA-Zahlungen", kSpacing);
    page.kindHeading(summary.getKind());
    page.row("Dateiname:", fileName, kWideSpacing);
    page.row("Datei-ID:", summary.getFileId());
    // Only the date is brought into the German form; the time is appended as the summary holds it.
    page.row("Erstellungsdatum:",
             formatSlipDate(summary.getCreationDate()) + " " + summary.getCreationTime());
    page.row("Sammlerreferenz:", summary.getBatchReference());
    page.row("Bankleitzahl des Absenders:", summary.getBankCode());
    page.row("Kontonummer:", summary.getAccountNumber());
    page.row("Auftraggeber:", summary.getPrincipal());
    // The count is a number here, unlike the record count of the DTAUS slip, so it is converted
    // first.
    page.row("Anzahl der Zahlungssätze:", std::to_string(summary.getTransactionCount()));
    page.row("Summe der Beträge (EUR):", formatSlipAmount(summary.getAmountSum()));
    page.row(executionDateLabel(summary.getKind()), formatSlipDate(summary.getExecutionDate()));
}

bool printDtausSlip(const std::vector<DtausSummary>& summaries, const std::string& fileName,
                    const std::string& title, const SecurityApi::HeapObjectPtr<Printer>& printer)
{
    return printDocument(title, printer, [&](Printer& p) {
        // One page per summary, all in one print document and with the same file name. With no
        // summaries the callback prints no page.
        for (const DtausSummary& summary : summaries) {
            printDtausSlipPage(p, summary, fileName);
        }
    });
}

bool printDtazvSlip(const DtazvSummary& summary, const std::string& fileName,
                    const std::string& title, const SecurityApi::HeapObjectPtr<Printer>& printer)
{
    return printDocument(title, printer, [&](Printer& p) {
        SlipPage page(p, 0.5);
        page.heading("Begleitzettel für Auslandszahlungsverkehr", kSpacing);
        // The heading is fixed, as this slip does not ask its summary for a payment kind.
        page.heading("- Gutschriften -", kWideSpacing);
        page.row("Name der DTAZV-Datei:", fileName, kWideSpacing);
        page.row("Bankleitzahl des Absenders:", summary.getSenderBankCode());
        page.row("Kundenummer:", summary.getCustomerNumber());
        page.row("Auftraggeber:", summary.getPrincipalLine1(), kNarrowSpacing);
        for (const std::string& line : {summary.getPrincipalLine2(), summary.getPrincipalLine3(),
                                        summary.getPrincipalLine4()}) {
            if (!line.empty()) {
                page.row("", line, kNarrowSpacing);
            }
        }
        // An empty row separates the block of principal lines, whose number varies, from the rest.
        page.row("", "");
        page.row("Erstellungsdatum:", formatSlipDate(summary.getCreationDate()));
        page.row("Anzahl der Datensätze T:", summary.getRecordCount());
        page.row("Summe der Beträge:", formatSlipAmount(summary.getAmountSum()));
    });
}

bool printSepaSlip(const std::vector<SepaSummary>& summaries, const std::string& fileName,
                   const std::string& title, const SecurityApi::HeapObjectPtr<Printer>& printer)
{
    return printDocument(title, printer, [&](Printer& p) {
        for (const SepaSummary& summary : summaries) {
            printSepaSlipPage(p, summary, fileName);
        }
    });
}

bool printBinaryFileSlip(const SecurityApi::ByteArray& file, const std::string& fileName,
                         const std::string& title,
                         const SecurityApi::HeapObjectPtr<Printer>& printer)
{
    return printDocument(title, printer, [&](Printer& p) {
        SlipPage page(p, 0.2);
        page.heading("Begleitzettel für Binärdateien", kWideSpacing);
        page.row("Name der Datei:", fileName, kWideSpacing);
        // Taken after the last row, since below() reads how far the table has come. Both file
        // parts share this cursor, so the end of the file is printed under its start.
        Rect& cursor = page.below();
        // Decided once for the whole file, so start and end appear in the same form and their
        // labels match it.
        const bool asText = BinaryFileSlip::isText(file);
        printFilePart(p, cursor, asText ? "Dateianfang:" : "Dateianfang (HEX-kodiert):",
                      BinaryFileSlip::getFileStart(file), BinaryFileSlip::getFileStartText(file),
                      asText);
        printFilePart(p, cursor, asText ? "Dateiende:" : "Dateiende (HEX-kodiert):",
                      BinaryFileSlip::getFileEnd(file), BinaryFileSlip::getFileEndText(file),
                      asText);
    });
}

std::string formatSlipDate(const std::string& date)
{
    // The language is fixed to German to match the labels of the slips.
    return formatSummaryDate(Language::German, date);
}

std::string formatSlipAmount(const std::string& cents)
{
    return formatSummaryAmount(Language::German, cents);
}

void printWrappedText(Printer& printer, const std::string& text, size_t charactersPerLine,
                      Printing::Rect& cursor, float spacing, int32_t font, int32_t size,
                      int32_t align)
{
    // Zero means no wrapping, so the whole text becomes one piece. With an empty text the step
    // stays 0, but the loop below does not run at all.
    if (charactersPerLine == 0) {
        charactersPerLine = text.size();
    }
    // Cuts at fixed lengths without looking for word ends. For 130 characters and 60 per line the
    // offsets are 0, 60 and 120, giving pieces of 60, 60 and 10, as substr stops at the end of the
    // text.
    for (size_t offset = 0; offset < text.size(); offset += charactersPerLine) {
        printer.printText(text.substr(offset, charactersPerLine), cursor, spacing, font, size,
                          align);
    }
}

} // namespace ZeroradaRudazazUdozar
