#pragma once

#include "base/BaseException.h"
#include "base/PaymorphArray.h"
#include "xml/SepaVariant.h"

namespace Paymorph {

// A document that does not parse or validate under a variant. The path names
// the element at which the error was found (empty when none is known); a
// summing exception carries the errors of every variant that was tried.
// The SEPA library's own class; ZeroradaRudazazUdozar::SEPAParseException is the plug-in's.
class SepaParseException : public BaseException {
public:
    SepaParseException(SepaVariant variant, const PaymorphString& message);
    SepaParseException(SepaVariant variant, const PaymorphString& message,
                       const PaymorphString& path);
    // The combined form: one line per entry, "Error parsing SepaDocument::",
    // the entry's variant name, ": " and its message; variant and path of the
    // first entry (VARIANT_UNKNOWN and empty for an empty list).
    explicit SepaParseException(const PaymorphArray<SepaParseException>& errors);
    SepaParseException(const SepaParseException& other);
    SepaParseException(SepaParseException&& other) noexcept;
    SepaParseException& operator=(const SepaParseException& other);
    ~SepaParseException() override;

    SepaVariant getVariant() const noexcept { return variant_; }
    PaymorphString getPath() const { return path_; }
    const PaymorphArray<SepaParseException>& getErrors() const noexcept { return errors_; }
    PaymorphArray<SepaParseException>& getErrors() noexcept { return errors_; }

private:
    SepaVariant variant_;
    PaymorphString path_;
    PaymorphArray<SepaParseException> errors_;
};

} // namespace Paymorph
