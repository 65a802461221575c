#pragma once

#include <cstdint>

namespace ZeroradaRudazazUdozar {

// What a DTAUS record set or a SEPA payment information orders. Stored as a
// signed 32-bit number; whoever reads a summary treats every value but 0 as
// direct debits.
enum class PaymentKind : int32_t {
    CreditTransfers = 0,
    DirectDebits = 1,
};

} // namespace ZeroradaRudazazUdozar
