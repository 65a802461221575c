/*
 * Checks element texts and currency attributes for the document readers and turns a mismatch into
 * a SepaParseException with the caller's variant. Document text passes through quoteDocumentText
 * before it enters a message, so that huge input cannot swell it. Since parseDocumentWith catches
 * such an exception and goes on to the next candidate, a refusal here ends the trial of one
 * variant and not necessarily the whole parse.
 */
#include "reader/ElementRules.h"

#include "base/SepaParseException.h"

#include <xercesc/sax2/Attributes.hpp>

namespace Paymorph::ElementRules {

namespace {

bool isCurrencyAttribute(const xercesc::Attributes& attributes, XMLSize_t index)
{
    static const XMLCh kCcy[] = u"Ccy";
    const XMLCh* name = attributes.getLocalName(index);
    if (name == nullptr) {
        return false;
    }
    const XMLCh* expected = kCcy;
    // The loop cannot run past the end of kCcy, because a character other than 0 never equals its
    // terminator. Both strings must then stand at their end: "Cc" stops with y left over, "CcyX"
    // with X.
    while (*name != 0 && *name == *expected) {
        ++name;
        ++expected;
    }
    return *name == 0 && *expected == 0;
}

[[noreturn]] void raiseCurrencyMissing(SepaVariant variant)
{
    throw SepaParseException(variant, "Required Attribute 'Ccy' not found");
}

} // namespace

PaymorphString quoteDocumentText(const PaymorphString& text)
{
    // A text of exactly 256 bytes comes back whole; one of 257 is cut and ends in three dots.
    if (text.length() <= kQuotedTextLimit) {
        return text;
    }
    PaymorphString quoted = PaymorphString::create(text.c_str(), kQuotedTextLimit);
    quoted.append("...");
    return quoted;
}

void checkContent(SepaVariant variant, const PaymorphString& text, const ExpectedContent& expected)
{
    if (text.equals(expected.content)) {
        return;
    }
    PaymorphString message("Element content '");
    message.append(quoteDocumentText(text)).append(expected.messageTail);
    throw SepaParseException(variant, message);
}

void raiseUnknownVariant(SepaVariant variant)
{
    throw SepaParseException(variant, "Unknown SEPA variant.");
}

PaymorphString requireCurrency(SepaVariant variant, SaxElement& element)
{
    const xercesc::Attributes* attributes = element.getAttributes();
    if (attributes == nullptr) {
        raiseCurrencyMissing(variant);
    }
    // Kept apart from the value, so that a Ccy attribute with empty content still counts as
    // present.
    bool seen = false;
    PaymorphString currency;
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        if (isCurrencyAttribute(*attributes, i)) {
            currency = element.getAttributeValue(static_cast<int32_t>(i));
            seen = true;
        }
    }
    if (!seen) {
        raiseCurrencyMissing(variant);
    }
    return currency;
}

void requireEuro(SepaVariant variant, SaxElement& element)
{
    const xercesc::Attributes* attributes = element.getAttributes();
    if (attributes == nullptr || attributes->getLength() == 0) {
        raiseCurrencyMissing(variant);
    }
    bool seen = false;
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        const PaymorphString value = element.getAttributeValue(static_cast<int32_t>(i));
        if (!isCurrencyAttribute(*attributes, i)) {
            continue;
        }
        seen = true;
        // Each Ccy attribute is compared as it is met, whereas requireCurrency returns the last
        // value and leaves its meaning to the caller.
        if (!value.equals("EUR")) {
            PaymorphString message("Attribute content '");
            message.append(quoteDocumentText(value))
                .append(" for Attribute Ccy' does not match expected Content 'EUR'");
            throw SepaParseException(variant, message);
        }
    }
    if (!seen) {
        raiseCurrencyMissing(variant);
    }
}

} // namespace Paymorph::ElementRules
