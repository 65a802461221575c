#pragma once

#include "Common/Values/ByteArray.h"

#include <array>
#include <cstddef>
#include <string>

namespace SecurityApi {

// The answer data of the HHD-UC TAN command: six fields, each a length byte
// and that many bytes (bytes after the sixth are ignored). Field 1 is the
// TAN, field 2 the transaction counter (ATC); the others are kept as they
// came. The TAN is a secret of the moment: the answer, its fields and the
// TAN's text are sensitive arrays, wiped when they go.
class SecoderTransmitHhducAnswer {
public:
    static constexpr size_t kFields = 6;

    // SecoderCommandException 458 when a field runs past the end.
    static SecoderTransmitHhducAnswer parse(const ByteArray& answer);

    const ByteArray& getRawAnswer() const noexcept { return rawAnswer_; }
    // Field 1 to 6.
    const ByteArray& getField(size_t number) const { return fields_.at(number - 1); }

    // The TAN as upper-case hexadecimal text (a sensitive array); a
    // packed-decimal TAN loses the F filler of an odd digit count.
    ByteArray getTan() const;
    // The ATC in decimal, 0 when empty.
    std::string getAtc() const;

private:
    ByteArray rawAnswer_;
    std::array<ByteArray, kFields> fields_;
};

} // namespace SecurityApi
