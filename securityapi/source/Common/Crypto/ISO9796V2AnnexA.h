#pragma once

#include "Common/Crypto/AnnexA.h"

namespace SecurityApi {

// Annex A for ISO/IEC 9796-2: ISO/IEC 9796-2 blocks end in the trailer 0xBC.
class ISO9796V2AnnexA final : public AnnexA {
public:
    // True when the low nibble of the last byte is not 0xC.
    bool needsComplement(const ByteArray& value) const override;
};

} // namespace SecurityApi
