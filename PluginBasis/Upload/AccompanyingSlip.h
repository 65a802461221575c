#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Dialog/Printer.h"
#include "Dialog/Printing.h"
#include "Upload/DtausSummary.h"
#include "Upload/DtazvSummary.h"
#include "Upload/SepaSummary.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The accompanying slips ("Begleitzettel") of an uploaded file: one page
// per summary that the user signs by hand and sends to the bank, in one
// print job with the given title. The texts are the German ones the banks
// expect. Each printer returns false when the printer refuses to begin the
// document; failures of the print run (the print dialog cancelled, the job
// refused) reach the caller.

// One page per logical DTAUS file.
bool printDtausSlip(const std::vector<DtausSummary>& summaries, const std::string& fileName,
                    const std::string& title, const SecurityApi::HeapObjectPtr<Printer>& printer);
bool printDtazvSlip(const DtazvSummary& summary, const std::string& fileName,
                    const std::string& title, const SecurityApi::HeapObjectPtr<Printer>& printer);
// One page per payment information.
bool printSepaSlip(const std::vector<SepaSummary>& summaries, const std::string& fileName,
                   const std::string& title, const SecurityApi::HeapObjectPtr<Printer>& printer);
// Start and end of any other file, as text or in hexadecimal
// (BinaryFileSlip).
bool printBinaryFileSlip(const SecurityApi::ByteArray& file, const std::string& fileName,
                         const std::string& title,
                         const SecurityApi::HeapObjectPtr<Printer>& printer);

// The pages of the two slips that have several, each on a new page of the
// document begun.
void printDtausSlipPage(Printer& printer, const DtausSummary& summary, const std::string& fileName);
void printSepaSlipPage(Printer& printer, const SepaSummary& summary, const std::string& fileName);

// DDMMYY as DD.MM.20YY and DDMMYYYY as DD.MM.YYYY, without checking the
// digits; any other text unchanged.
std::string formatSlipDate(const std::string& date);
// An amount in cents in the German form: "1234567" is "12.345,67", "5" is
// "0,05".
std::string formatSlipAmount(const std::string& cents);
// The text in lines of `charactersPerLine` bytes (the last one may be
// shorter); nothing for an empty text.
void printWrappedText(Printer& printer, const std::string& text, size_t charactersPerLine,
                      Printing::Rect& cursor, float spacing, int32_t font, int32_t size,
                      int32_t align);

} // namespace ZeroradaRudazazUdozar
