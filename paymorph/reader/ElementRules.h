#pragma once

#include "base/PaymorphString.h"
#include "xml/SaxElement.h"
#include "xml/SepaVariant.h"

#include <cstdint>

// The rule steps that the SEPA document readers share: fixed-content checks,
// the currency attribute of amounts and the refusal of a variant that a rule
// has no grammar for. Every refusal is a SepaParseException carrying the
// reader's variant.
namespace Paymorph::ElementRules {

// Document text quoted in a message is cut to this many bytes, followed by
// "...": the message reaches traces and the bank's error page, and a
// document may hold megabytes in one element.
inline constexpr int32_t kQuotedTextLimit = 256;

PaymorphString quoteDocumentText(const PaymorphString& text);

// A fixed content that an element must hold, with the tail of the message
// that names it.
struct ExpectedContent {
    const char* content;
    const char* messageTail;
};

inline constexpr ExpectedContent kDirectDebitMethod{"DD", "' does not match expected Content 'DD'"};
inline constexpr ExpectedContent kCreditTransferMethod{"TRF",
                                                       "' does not match expected Content 'TRF'"};
inline constexpr ExpectedContent kSepaScheme{"SEPA", "' does not match expected Content 'SEPA'"};

// Refuses `text` unless it is exactly the expected content.
void checkContent(SepaVariant variant, const PaymorphString& text, const ExpectedContent& expected);

// A rule with variant groups met a variant in none of them.
[[noreturn]] void raiseUnknownVariant(SepaVariant variant);

// The value of the element's last attribute named Ccy; refuses an element
// without one.
PaymorphString requireCurrency(SepaVariant variant, SaxElement& element);

// Refuses an element without a Ccy attribute or with one other than EUR.
void requireEuro(SepaVariant variant, SaxElement& element);

} // namespace Paymorph::ElementRules
