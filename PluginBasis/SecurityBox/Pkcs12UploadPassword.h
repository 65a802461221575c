#pragma once

#include "Common/Values/ByteArray.h"

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// The password of the PKCS#12 upload data of an EBICS key file: the key
// file's password, a 16-byte part that the deployment fixes, and the bytes
// the caller adds (the key-file mode: a transport password it sends the bank
// encrypted). The bank side must use the same fixed part, so it is a
// setting, never built in: `Pkcs12UploadPasswordPart` under the product key
// of the machine-wide settings, 32 hex digits, every byte below 128.
struct Pkcs12UploadPassword {
    static constexpr const char* PartSetting = "Pkcs12UploadPasswordPart";
    static constexpr uint32_t PartLength = 16;

    // The fixed part as a sensitive array. SecurityFileException when the
    // setting is missing or not of that form.
    static SecurityApi::ByteArray readFixedPart();
    // Password, fixed part and caller's bytes, in this order, in one
    // sensitive array.
    static SecurityApi::ByteArray make(const SecurityApi::ByteArray& password,
                                       const SecurityApi::ByteArray& fixedPart,
                                       const SecurityApi::ByteArray& callerBytes);
};

} // namespace ZeroradaRudazazUdozar
