/*
 * Wraps an OpenSSL big number that is built once from sign and magnitude and can then be turned
 * into decimal text.
 */
#include "Common/Values/BigInteger.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SimpleException.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

namespace SecurityApi {

namespace {
constexpr ErrorSource kSource{"../securityapi/source/Common/BigInteger"};
} // namespace

void BigInteger::Free::operator()(bignum_st* number) const noexcept
{
    BN_free(number);
}

HeapObjectPtr<BigInteger> BigInteger::create(Sign sign, const ByteArray& magnitude)
{
    return HeapObjectPtr<BigInteger>(new BigInteger(sign, magnitude));
}

BigInteger::BigInteger(Sign sign, const ByteArray& magnitude) : number_(BN_new())
{
    if (!number_) {
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    // BN_new() already yields the value 0, so nothing is left to load and the sign is ignored.
    if (sign == Sign::Zero || magnitude.empty()) {
        return;
    }
    if (BN_bin2bn(magnitude.get(), static_cast<int>(magnitude.size()), number_.get()) == nullptr) {
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    // BN_bin2bn reads an unsigned number, so the sign has to be set after it. Bytes 01 00 with
    // Sign::Negative give -256.
    BN_set_negative(number_.get(), sign == Sign::Negative ? 1 : 0);
}

BigInteger::~BigInteger() = default;

std::string BigInteger::toDecimalString() const
{
    char* text = BN_bn2dec(number_.get());
    if (text == nullptr) {
        raise<SimpleException>(kSource, MessageId::NoMoreMemoryAvailable);
    }
    std::string decimal(text);
    // The text belongs to the caller of BN_bn2dec and must go back through OPENSSL_free, after it
    // was copied.
    OPENSSL_free(text);
    return decimal;
}

} // namespace SecurityApi
