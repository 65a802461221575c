#include "Upload/SepaAmountSum.h"

#include "Common/Exceptions/Raise.h"
#include "Core/SEPAParseException.h"
#include "Core/Tools.h"

#include <algorithm>

namespace ZeroradaRudazazUdozar {

namespace {

constexpr SecurityApi::ErrorSource kSource{"PluginBasis/SepaAmountSum"};

constexpr std::string_view kAmountPattern = "\\d*([.,]|[.,]\\d*$)??";

} // namespace

void SepaAmountSum::add(std::string_view amount)
{
    if (!Tools::regexMatch(kAmountPattern, amount)) {
        SecurityApi::raise<SEPAParseException>(
            kSource, "Error parsing SEPA document. Invalid amount: " + ansiToUtf8(amount));
    }
    // The match lets one line feed end the text; it is no digit of the
    // amount, and left in place it would stand in for a cent digit.
    if (amount.ends_with('\n')) {
        amount.remove_suffix(1);
    }
    size_t separator = amount.rfind('.');
    if (separator == std::string_view::npos) {
        separator = amount.rfind(',');
    }
    if (separator == std::string_view::npos) {
        addEuros(amount);
        return;
    }
    addEuros(amount.substr(0, separator));
    std::string centDigits(amount.substr(separator + 1, 2));
    centDigits.resize(2, '0');
    cents_ += static_cast<uint32_t>((centDigits[0] - '0') * 10 + (centDigits[1] - '0'));
    if (cents_ >= 100) {
        addEuros(std::to_string(cents_ / 100));
        cents_ %= 100;
    }
}

// Digit by digit from the least significant end; a carry that runs on past
// the added digits stops at the first digit below 9, so adding short amounts
// to a long sum stays cheap.
void SepaAmountSum::addEuros(std::string_view digits)
{
    const size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    digits.remove_prefix(first);
    int carry = 0;
    size_t i = 0;
    for (; i < digits.size() || carry != 0; ++i) {
        int digit = carry;
        if (i < digits.size()) {
            digit += digits[digits.size() - 1 - i] - '0';
        }
        if (i < eurosReversed_.size()) {
            digit += eurosReversed_[i] - '0';
            eurosReversed_[i] = static_cast<char>('0' + digit % 10);
        } else {
            eurosReversed_.push_back(static_cast<char>('0' + digit % 10));
        }
        carry = digit / 10;
    }
}

std::string SepaAmountSum::toText() const
{
    std::string text(eurosReversed_.rbegin(), eurosReversed_.rend());
    if (text.empty()) {
        text = "0";
    }
    text.push_back(static_cast<char>('0' + cents_ / 10));
    text.push_back(static_cast<char>('0' + cents_ % 10));
    return text;
}

} // namespace ZeroradaRudazazUdozar
