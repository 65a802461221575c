#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ZeroradaRudazazUdozar {

// The sum of the instructed amounts of one SEPA payment information, in
// euros and cents. A document read without schema validation may carry
// amounts of any number of digits, so the euros are kept as decimal digits
// of unbounded length: the sum is exact, never wrapped.
class SepaAmountSum {
public:
    // Adds one amount text: digits, optionally a point or comma and more
    // digits (decimals after the second are dropped, not rounded); the empty
    // text adds nothing. The text is ISO-8859-1, as the SEPA library holds
    // it; anything else fails with SEPAParseException, whose message quotes
    // the text in UTF-8.
    void add(std::string_view amount);
    // The euros in decimal followed by exactly two cent digits: "123405" for
    // 1234.05, "000" for nothing.
    std::string toText() const;

private:
    void addEuros(std::string_view digits);

    // Decimal digits, least significant first; empty for zero.
    std::string eurosReversed_;
    uint32_t cents_ = 0;
};

} // namespace ZeroradaRudazazUdozar
