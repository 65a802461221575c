#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The application cryptogram a Secoder computes over data the user
// confirmed on its display, split into the data elements the bank checks.
// A box without a Secoder answers empty arrays and counter 0.
struct SecoderAcResult {
    SecurityApi::ByteArray cryptogramInformationData; // 1 byte
    int32_t applicationTransactionCounter = 0;
    SecurityApi::ByteArray applicationCryptogram; // 8 bytes
    SecurityApi::ByteArray issuerApplicationData; // 7 bytes
};

} // namespace ZeroradaRudazazUdozar
