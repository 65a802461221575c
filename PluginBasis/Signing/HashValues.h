#pragma once

#include "Common/Crypto/HashFunctions.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"
#include "Core/AuthSignatureType.h"
#include "Core/DigitalSignatureType.h"
#include "Core/Logger.h"

namespace ZeroradaRudazazUdozar {

// The hash value a signature type prescribes for data. Each routine writes
// one debug entry with the type and the digest when a logger is given.

// With the EBICS hashing filter for the types that have it.
SecurityApi::ByteArray computeDigitalHashValue(SecurityApi::HeapObjectPtr<Logger> logger,
                                               DigitalSignatureType type,
                                               const SecurityApi::ByteArray& data);
// Never filtered, whatever the type.
SecurityApi::ByteArray
computeDigitalHashValueWithoutFilter(SecurityApi::HeapObjectPtr<Logger> logger,
                                     DigitalSignatureType type, const SecurityApi::ByteArray& data);
SecurityApi::ByteArray computeAuthHashValue(SecurityApi::HeapObjectPtr<Logger> logger,
                                            AuthSignatureType type,
                                            const SecurityApi::ByteArray& data);

// The same for data handed out in pieces.
SecurityApi::ByteArray computeDigitalHashValue(SecurityApi::HeapObjectPtr<Logger> logger,
                                               DigitalSignatureType type,
                                               const SecurityApi::PieceSource& data);
SecurityApi::ByteArray computeAuthHashValue(SecurityApi::HeapObjectPtr<Logger> logger,
                                            AuthSignatureType type,
                                            const SecurityApi::PieceSource& data);

} // namespace ZeroradaRudazazUdozar
