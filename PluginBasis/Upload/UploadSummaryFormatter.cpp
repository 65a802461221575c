/*
 * Turns payment summaries, or the raw bytes of any other file, into text for the user and into
 * printed slips. The three summary formatters share one pattern: new columns, rows added in the
 * order they are to appear, labels looked up by message id through resolver, dates and amounts
 * written in the resolver's language, then format(). The print methods do not reuse that text;
 * they hand the data itself to the slip functions, wrapped in printed, which turns a failure into
 * false.
 */
#include "Upload/UploadSummaryFormatter.h"

#include "Common/Exceptions/BaseException.h"
#include "Core/Tools.h"
#include "Dialog/MessageCatalogue.h"
#include "Upload/AccompanyingSlip.h"
#include "Upload/BinaryFileSlip.h"
#include "Upload/MsgColumnFormatter.h"
#include "Upload/SummaryFormats.h"

namespace ZeroradaRudazazUdozar {

namespace {

// Used for both dumps of a file, so that its start and its end wrap at the same width.
constexpr uint32_t kHexBytesPerLine = 20;

SecurityApi::HeapObjectPtr<MsgColumnFormatter> makeColumns()
{
    // The trimming touches only the ends of a text: a label "Name:" still shows one colon, while
    // the colons inside a time such as "10:30:00" stay.
    return MsgColumnFormatter::create(":", ": ");
}

// The position is printed as given, so the caller must count from one if the first of three is to
// read "1 / 3".
std::string positionText(uint32_t position, uint32_t count)
{
    return Tools::toString(static_cast<long>(position)) + " / " +
           Tools::toString(static_cast<long>(count));
}

int32_t executionDateLabel(PaymentKind kind)
{
    // Anything but CreditTransfers takes the maturity label, which agrees with the rule in
    // PaymentKind that every value but 0 means direct debits.
    return kind == PaymentKind::CreditTransfers ? MsgId::DispatchNoteExecutionDate
                                                : MsgId::DispatchNoteMaturityDate;
}

// A failed or cancelled print run is the user's to repeat, not a failure of
// the upload.
template <class Print> bool printed(Print&& print)
{
    // The label lookup for the job name runs inside the callable, so a BaseException from there
    // also ends as false. The caller cannot tell that from a print function that itself returned
    // false. Exceptions of unrelated types, such as std::bad_alloc, pass through.
    try {
        return print();
    } catch (const SecurityApi::BaseException&) {
        return false;
    }
}

} // namespace

std::string UploadSummaryFormatter::label(int32_t messageId) const
{
    // An id that resolves to no text gives an empty label, so the row still appears with its
    // value.
    return resolver->resolve(Msg::forId(messageId)).getText().value_or("");
}

Language UploadSummaryFormatter::language() const
{
    return resolver->getLanguage();
}

std::string UploadSummaryFormatter::formatDtausSummary(const DtausSummary& summary,
                                                       uint32_t position, uint32_t count) const
{
    const auto columns = makeColumns();
    columns->addRow(label(MsgId::DispatchNote), positionText(position, count));
    columns->addRow(label(MsgId::DispatchNoteBankCode), summary.getSenderBankCode());
    columns->addRow(label(MsgId::DispatchNoteAccountNumber), summary.getAccountNumber());
    columns->addRow(label(MsgId::DispatchNoteCustomerName), summary.getPrincipal());
    // Only dates and amounts are rewritten for the language; the other fields go into the rows as
    // the summary holds them.
    columns->addRow(label(MsgId::DispatchNoteCreationDate),
                    formatSummaryDate(language(), summary.getCreationDate()));
    columns->addRow(label(MsgId::DispatchNoteNumberOfCRecords), summary.getRecordCount());
    columns->addRow(label(MsgId::DispatchNoteSumOfEuroAmounts),
                    formatSummaryAmount(language(), summary.getAmountSum()));
    columns->addRow(label(MsgId::DispatchNoteSumOfAccountNumbers), summary.getAccountNumberSum());
    columns->addRow(label(MsgId::DispatchNoteSumOfBankCodes), summary.getBankCodeSum());
    columns->addRow(label(executionDateLabel(summary.getKind())),
                    formatSummaryDate(language(), summary.getExecutionDate()));
    return columns->format();
}

std::string UploadSummaryFormatter::formatDtazvSummary(const DtazvSummary& summary) const
{
    const auto columns = makeColumns();
    columns->addRow(label(MsgId::DispatchNoteBankCode), summary.getSenderBankCode());
    columns->addRow(label(MsgId::DispatchNoteCustomerId), summary.getCustomerNumber());
    columns->addRow(label(MsgId::DispatchNoteCustomerName), summary.getPrincipalLine1());
    for (const std::string& line :
         {summary.getPrincipalLine2(), summary.getPrincipalLine3(), summary.getPrincipalLine4()}) {
        if (!line.empty()) {
            columns->addRow(label(MsgId::DispatchNoteDTAZVIndent), line);
        }
    }
    columns->addRow(label(MsgId::DispatchNoteCreationDate),
                    formatSummaryDate(language(), summary.getCreationDate()));
    columns->addRow(label(MsgId::DispatchNoteNumberOfTRecords), summary.getRecordCount());
    columns->addRow(label(MsgId::DispatchNoteSumOfAllAmounts),
                    formatSummaryAmount(language(), summary.getAmountSum()));
    return columns->format();
}

std::string UploadSummaryFormatter::formatSepaSummary(const SepaSummary& summary, uint32_t position,
                                                      uint32_t count) const
{
    const auto columns = makeColumns();
    columns->addRow(label(MsgId::DispatchNote), positionText(position, count));
    columns->addRow(label(MsgId::DispatchNoteFileId), summary.getFileId());
    // "21052013" with the time "10:30:00.000+02:00" reads "21.05.2013 10:30:00.000+02:00" in
    // German; the time is the same in every language.
    columns->addRow(label(MsgId::DispatchNoteCreationDate),
                    formatSummaryDate(language(), summary.getCreationDate()) + " " +
                        summary.getCreationTime());
    columns->addRow(label(MsgId::DispatchNoteCollectorReference), summary.getBatchReference());
    columns->addRow(label(MsgId::DispatchNoteBankCode), summary.getBankCode());
    columns->addRow(label(MsgId::DispatchNoteAccountNumber), summary.getAccountNumber());
    columns->addRow(label(MsgId::DispatchNoteCustomerName), summary.getPrincipal());
    columns->addRow(label(MsgId::DispatchNoteNumberOfPayments),
                    Tools::toString(summary.getTransactionCount()));
    // The sum comes with its two cent digits and no separator: "123405" reads "1.234,05" in
    // German.
    columns->addRow(label(MsgId::DispatchNoteSumOfAllAmounts),
                    formatSummaryAmount(language(), summary.getAmountSum()));
    columns->addRow(label(executionDateLabel(summary.getKind())),
                    formatSummaryDate(language(), summary.getExecutionDate()));
    return columns->format();
}

// No columns here: the result is two headed sections, the start and the end of the file, with a
// blank line between them. isText decides for the whole file, so both sections are either text or
// hex, and the headings change with them.
std::string UploadSummaryFormatter::formatOtherFileSummary(const SecurityApi::ByteArray& file) const
{
    if (BinaryFileSlip::isText(file)) {
        return label(MsgId::DispatchNoteBeginOfFile) + "\n" +
               BinaryFileSlip::getFileStartText(file) + "\n\n" +
               label(MsgId::DispatchNoteEndOfFile) + "\n" + BinaryFileSlip::getFileEndText(file);
    }
    return label(MsgId::DispatchNoteBeginOfFileHex) + "\n" +
           Tools::hexDump(BinaryFileSlip::getFileStart(file), kHexBytesPerLine) + "\n\n" +
           label(MsgId::DispatchNoteEndOfFileHex) + "\n" +
           Tools::hexDump(BinaryFileSlip::getFileEnd(file), kHexBytesPerLine);
}

bool UploadSummaryFormatter::printDtaus(std::vector<DtausSummary> summaries,
                                        const std::string& fileName) const
{
    // The lambda borrows the parameters and this object by reference, which holds because printed
    // calls it before returning and does not keep it.
    return printed([&] {
        return printDtausSlip(summaries, fileName, label(MsgId::DispatchNoteJobName), printer);
    });
}

bool UploadSummaryFormatter::printDtazv(const DtazvSummary& summary,
                                        const std::string& fileName) const
{
    return printed([&] {
        return printDtazvSlip(summary, fileName, label(MsgId::DispatchNoteJobName), printer);
    });
}

bool UploadSummaryFormatter::printSepa(std::vector<SepaSummary> summaries,
                                       const std::string& fileName) const
{
    // The slip gets the summaries as parsed, not the text of formatSepaSummary, so a change to the
    // rows there does not reach the printout through this call.
    return printed([&] {
        return printSepaSlip(summaries, fileName, label(MsgId::DispatchNoteJobName), printer);
    });
}

bool UploadSummaryFormatter::printOtherFile(const SecurityApi::ByteArray& file,
                                            const std::string& fileName) const
{
    // Hands over the complete bytes; which part of them is printed is up to printBinaryFileSlip.
    return printed([&] {
        return printBinaryFileSlip(file, fileName, label(MsgId::DispatchNoteJobName), printer);
    });
}

} // namespace ZeroradaRudazazUdozar
