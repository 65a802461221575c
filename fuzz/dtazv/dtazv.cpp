// DTAZV payment files as the user chooses them for the upload. A file is
// either refused with a DTAParseException or summarised; a summarised file
// is made of whole blocks and holds its records Q and Z (512 bytes), and
// every text of its summary is well-formed UTF-8.

#include "Core/DTAParseException.h"
#include "Upload/DTAZVParser.h"
#include "platform/TextConversion.h"

#include "support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using namespace ZeroradaRudazazUdozar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFF) {
        return 0;
    }
    DTAZVParser parser(SecurityApi::ByteArray(data, static_cast<uint32_t>(size)));
    DtazvSummary summary;
    if (const auto failure =
            ZsFuzz::ownFailureOf("parsing a DTAZV file", [&] { summary = parser.parse(); })) {
        ZsFuzz::check(failure->getName() == DTAParseException::Name,
                      "a DTAZV file is refused only with a DTAParseException");
        return 0;
    }
    ZsFuzz::check(size >= 512 && size % 128 == 0,
                  "a summarised file is whole blocks holding records Q and Z");
    for (const std::string& text :
         {summary.getSenderBankCode(), summary.getCustomerNumber(), summary.getPrincipalLine1(),
          summary.getPrincipalLine2(), summary.getPrincipalLine3(), summary.getPrincipalLine4(),
          summary.getCreationDate(), summary.getExecutionDate(), summary.getRecordCount(),
          summary.getAmountSum()}) {
        ZsFuzz::check(Platform::isValidUtf8(text), "summary texts are UTF-8");
    }
    return 0;
}
