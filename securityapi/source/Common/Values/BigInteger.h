#pragma once

#include "Common/Objects/HeapObject.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Common/Values/ByteArray.h"

#include <memory>
#include <string>

struct bignum_st;

namespace SecurityApi {

// An integer of any size, held in an OpenSSL big number: a sign and the
// big-endian bytes of the magnitude (leading zero bytes skipped).
class BigInteger : public HeapObject {
public:
    enum class Sign { Negative = -1, Zero = 0, Positive = 1 };

    // Sign Zero or no bytes give 0. Message 5 when OpenSSL has no memory.
    static HeapObjectPtr<BigInteger> create(Sign sign, const ByteArray& magnitude);
    ~BigInteger() override;

    // Decimal text, with a minus sign when negative.
    std::string toDecimalString() const;

private:
    BigInteger(Sign sign, const ByteArray& magnitude);

    struct Free {
        void operator()(bignum_st* number) const noexcept;
    };
    std::unique_ptr<bignum_st, Free> number_;
};

} // namespace SecurityApi
