/*
 * Wraps data in a type-1 block as long as the key and turns a refusal by OpenSSL into a
 * PaddingException.
 */
#include "Common/Crypto/PKCS1Type1Padding.h"

#include "Common/Crypto/OpensslLegacy.h"
#include "Common/Exceptions/PaddingException.h"
#include "Common/Exceptions/Raise.h"

#include <openssl/err.h>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/PKCS1Type1Padding"};
} // namespace

PKCS1Type1Padding::~PKCS1Type1Padding() = default;

ByteArray PKCS1Type1Padding::pad(int32_t keyLength, const ByteArray& data) const
{
    ByteArray block(keyLength > 0 ? static_cast<uint32_t>(keyLength) : 0u, 0);
    // The length test comes first, so OpenSSL never sees an empty block. With keyLength 128 and 35
    // bytes of data the block is 00 01, 90 bytes FF, 00, data.
    if (keyLength <= 0 || OpensslLegacy::paddingAddPkcs1Type1(block.get(), keyLength, data.get(),
                                                              static_cast<int>(data.size())) != 1) {
        ERR_clear_error();
        raise<PaddingException>(kSource, MessageId::ErrorDuringPaddingAccordingPkcs1V1);
    }
    return block;
}

} // namespace SecurityApi
