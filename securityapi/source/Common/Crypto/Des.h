#pragma once

#include "Common/Values/ByteArray.h"

namespace SecurityApi {

// Single-DES MACs for the DES-based key files and cards.
class Des {
public:
    Des() = delete;

    // ISO/IEC 9797-1 MAC algorithm 3 (the retail MAC) with padding method 1:
    // the data, zero-padded to whole 8-byte blocks, is chained through DES
    // under K1 (key bytes 0-7); the last block goes through DES-EDE under
    // K1, K2 (bytes 8-15), K1. Eight bytes. ParameterException 76 unless the
    // key is 16 bytes; empty data gives the MAC of one zero block.
    static ByteArray computeRetailMac(const ByteArray& key, const ByteArray& data);
};

} // namespace SecurityApi
