#pragma once

#include "Common/ByteArray.h"

namespace SecurityApi {

// One-shot digests; each returns a new, non-sensitive array.
ByteArray sha1(const ByteArray& data);
ByteArray sha256(const ByteArray& data);
ByteArray ripemd160(const ByteArray& data);
// MDC-2 (ISO/IEC 10118-2 over DES, with the block padding of OpenSSL's
// MDC2), 16 bytes.
ByteArray mdc2(const ByteArray& data);

// The digest of the data with every byte 0x0D, 0x0A and 0x1A left out, as
// EBICS hashes order data. Works through one buffer of 64 KiB, so the
// extra memory stays bounded whatever the size of the data.
ByteArray ripemd160WithoutLineBreaks(const ByteArray& data);
ByteArray sha256WithoutLineBreaks(const ByteArray& data);

} // namespace SecurityApi
