#pragma once

#include "Common/Crypto/AnnexA.h"

namespace SecurityApi {

// Annex A for ISO/IEC 9796-1: ISO/IEC 9796-1 representatives end in the nibble 6.
class ISO9796V1AnnexA final : public AnnexA {
public:
    // True when the low nibble of the last byte is not 0x6.
    bool needsComplement(const ByteArray& value) const override;
};

} // namespace SecurityApi
