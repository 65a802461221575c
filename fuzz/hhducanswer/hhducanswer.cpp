// The answer data of the HHD-UC TAN command as a chipTAN reader hands it
// over. It is refused through one of the library's own exceptions or split
// into its six fields, keeping the answer as it came; the TAN and ATC texts
// are then made without a foreign failure.

#include "Common/Values/ByteArray.h"
#include "SeccosCard/SecoderTransmitHhducAnswer.h"

#include "support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using SecurityApi::ByteArray;
using SecurityApi::SecoderTransmitHhducAnswer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteArray bytes(data, static_cast<uint32_t>(size));
    static_cast<void>(ZsFuzz::ownFailureOf("reading an HHD-UC answer", [&] {
        const SecoderTransmitHhducAnswer answer = SecoderTransmitHhducAnswer::parse(bytes);
        ZsFuzz::check(answer.getRawAnswer() == bytes, "the raw answer is kept as it came");
        static_cast<void>(answer.getTan());
        static_cast<void>(answer.getAtc());
    }));
    return 0;
}
