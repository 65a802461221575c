// DTAUS payment files as the user chooses them for the upload. A file is
// either refused with a DTAParseException or summarised; a summarised file
// is made of whole blocks, holds at least two blocks per logical file (its
// records A and E), and every text of its summaries is well-formed UTF-8.

#include "Core/DTAParseException.h"
#include "Upload/DTAUSParser.h"
#include "platform/TextConversion.h"

#include "support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ZeroradaRudazazUdozar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFF) {
        return 0;
    }
    DTAUSParser parser(SecurityApi::ByteArray(data, static_cast<uint32_t>(size)));
    std::vector<DtausSummary> summaries;
    if (const auto failure =
            ZsFuzz::ownFailureOf("parsing a DTAUS file", [&] { summaries = parser.parse(); })) {
        ZsFuzz::check(failure->getName() == DTAParseException::Name,
                      "a DTAUS file is refused only with a DTAParseException");
        return 0;
    }
    ZsFuzz::check(size > 0 && size % 128 == 0, "a summarised file is made of whole blocks");
    ZsFuzz::check(!summaries.empty() && summaries.size() <= size / 256,
                  "each logical file holds two blocks at least");
    for (const DtausSummary& summary : summaries) {
        for (const std::string& text :
             {summary.getSenderBankCode(), summary.getPrincipal(), summary.getCreationDate(),
              summary.getAccountNumber(), summary.getExecutionDate(), summary.getRecordCount(),
              summary.getAmountSum(), summary.getAccountNumberSum(), summary.getBankCodeSum()}) {
            ZsFuzz::check(Platform::isValidUtf8(text), "summary texts are UTF-8");
        }
        ZsFuzz::check(summary.getKind() == PaymentKind::CreditTransfers ||
                          summary.getKind() == PaymentKind::DirectDebits,
                      "the kind is one of the two");
    }
    return 0;
}
