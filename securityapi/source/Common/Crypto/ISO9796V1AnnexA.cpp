/*
 * Asks for the complement unless the last nibble is 6; an empty value asks too.
 */
#include "Common/Crypto/ISO9796V1AnnexA.h"

namespace SecurityApi {

bool ISO9796V1AnnexA::needsComplement(const ByteArray& value) const
{
    return value.empty() || (value.at(value.size() - 1) & 0x0F) != 0x6;
}

} // namespace SecurityApi
