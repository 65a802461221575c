/*
 * Owns one OpenSSL integer; if its allocation fails, the pointer stays null, which
 * ASN1_INTEGER_free accepts.
 */
#include "Pkcs12File/Asn1Integer.h"

namespace SecurityApi {

Asn1Integer::Asn1Integer(int32_t value) : value_(ASN1_INTEGER_new())
{
    if (value_ != nullptr) {
        ASN1_INTEGER_set(value_, value);
    }
}

Asn1Integer::~Asn1Integer()
{
    ASN1_INTEGER_free(value_);
}

} // namespace SecurityApi
