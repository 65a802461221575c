#pragma once

#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar::SummaryFields {

// A numeric field of a fixed-record payment file as the user reads it: the
// '0' characters at the front are dropped, but never the last character, so
// that a field of zeros reads "0". Anything before the zeros (a blank) keeps
// the text as it is.
std::string withoutLeadingZeros(std::string_view field);

} // namespace ZeroradaRudazazUdozar::SummaryFields
