// SEPA payment files as the user chooses them for the upload. A file is
// either refused with a SEPAParseException, whose message is well-formed
// UTF-8, or summarised; every summary's texts are well-formed UTF-8 and its
// sum is euros followed by two cent digits.

#include "Core/SEPAParseException.h"
#include "Upload/SEPAParser.h"
#include "platform/TextConversion.h"

#include "support/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ZeroradaRudazazUdozar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFF) {
        return 0;
    }
    const SEPAParser parser(SecurityApi::ByteArray(data, static_cast<uint32_t>(size)));
    std::vector<SepaSummary> summaries;
    if (const auto failure =
            ZsFuzz::ownFailureOf("parsing a SEPA file", [&] { summaries = parser.parse(); })) {
        ZsFuzz::check(failure->getName() == SEPAParseException::Name,
                      "a SEPA file is refused only with a SEPAParseException");
        ZsFuzz::check(Platform::isValidUtf8(failure->getMessage()), "a refusal's message is UTF-8");
        return 0;
    }
    for (const SepaSummary& summary : summaries) {
        for (const std::string& text :
             {summary.getFileId(), summary.getBatchReference(), summary.getCreationDate(),
              summary.getCreationTime(), summary.getPrincipal(), summary.getAccountNumber(),
              summary.getBankCode(), summary.getExecutionDate(), summary.getAmountSum()}) {
            ZsFuzz::check(Platform::isValidUtf8(text), "summary texts are UTF-8");
        }
        const std::string sum = summary.getAmountSum();
        ZsFuzz::check(sum.size() >= 3 && std::all_of(sum.begin(), sum.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; }),
                      "the sum is euros and two cent digits");
        ZsFuzz::check(summary.getCreationDate().size() == 8 &&
                          summary.getExecutionDate().size() == 8,
                      "dates are DDMMYYYY");
        ZsFuzz::check(summary.getTransactionCount() >= 0, "the count is not negative");
    }
    return 0;
}
