#pragma once

#include "Common/Objects/HeapObject.h"

#include <openssl/asn1.h>

#include <cstdint>

namespace SecurityApi {

// One ASN.1 INTEGER (a serial number, a path length).
class Asn1Integer : public HeapObject {
public:
    explicit Asn1Integer(int32_t value);
    Asn1Integer(const Asn1Integer&) = delete;
    Asn1Integer& operator=(const Asn1Integer&) = delete;
    ~Asn1Integer() override;

    // Null only when OpenSSL could not make the integer.
    ASN1_INTEGER* get() const noexcept { return value_; }

private:
    ASN1_INTEGER* value_;
};

} // namespace SecurityApi
