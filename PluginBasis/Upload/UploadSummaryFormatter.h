#pragma once

#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Dialog/MsgResolver.h"
#include "Dialog/Printer.h"
#include "Upload/DtausSummary.h"
#include "Upload/DtazvSummary.h"
#include "Upload/SepaSummary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZeroradaRudazazUdozar {

// The texts of the upload's summary page and the dispatch notes of a payment
// file: label and value columns in the resolver's language (custom texts
// replace labels too), meant for a fixed-width font. Set once when the mode
// starts; keeps no state between calls.
struct UploadSummaryFormatter {
    SecurityApi::HeapObjectPtr<Printer> printer;
    SecurityApi::HeapObjectPtr<MsgResolver> resolver;

    // Headed by "position / count".
    std::string formatDtausSummary(const DtausSummary& summary, uint32_t position,
                                   uint32_t count) const;
    // Address lines after the first stand under it with an empty label;
    // blank ones are left out.
    std::string formatDtazvSummary(const DtazvSummary& summary) const;
    std::string formatSepaSummary(const SepaSummary& summary, uint32_t position,
                                  uint32_t count) const;
    // The file's first and last bytes, as text or in hexadecimal.
    std::string formatOtherFileSummary(const SecurityApi::ByteArray& file) const;

    // The dispatch note of the whole file, titled with the resolved job
    // name. False when it was not printed: the printer refused, the print
    // run failed or the user cancelled it.
    bool printDtaus(std::vector<DtausSummary> summaries, const std::string& fileName) const;
    bool printDtazv(const DtazvSummary& summary, const std::string& fileName) const;
    bool printSepa(std::vector<SepaSummary> summaries, const std::string& fileName) const;
    bool printOtherFile(const SecurityApi::ByteArray& file, const std::string& fileName) const;

private:
    std::string label(int32_t messageId) const;
    Language language() const;
};

} // namespace ZeroradaRudazazUdozar
