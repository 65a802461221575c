/*
 * Builds parse errors that carry a variant and an optional element path, either singly or as one
 * exception summing up several. The summing form derives its message, variant and path from the
 * list, then keeps the list itself.
 */
#include "base/SepaParseException.h"

#include <utility>

namespace Paymorph {

namespace {

PaymorphString combinedMessage(const PaymorphArray<SepaParseException>& errors)
{
    PaymorphString message;
    for (int32_t i = 0; i < errors.getCount(); ++i) {
        // The newline goes between entries only, so two errors give two lines with no trailing
        // break, and an empty list gives an empty message.
        if (i > 0) {
            message.appendChar('\n');
        }
        message.append("Error parsing SepaDocument::")
            .append(getVariantName(errors[i].getVariant()))
            .append(": ")
            .append(errors[i].getMessage());
    }
    return message;
}

} // namespace

SepaParseException::SepaParseException(SepaVariant variant, const PaymorphString& message)
    : BaseException(message), variant_(variant)
{
}

SepaParseException::SepaParseException(SepaVariant variant, const PaymorphString& message,
                                       const PaymorphString& path)
    : BaseException(message), variant_(variant), path_(path)
{
}

// The count is tested before errors[0] is read, so an empty list is accepted.
SepaParseException::SepaParseException(const PaymorphArray<SepaParseException>& errors)
    : BaseException(combinedMessage(errors)),
      variant_(errors.getCount() > 0 ? errors[0].getVariant() : VARIANT_UNKNOWN),
      path_(errors.getCount() > 0 ? errors[0].getPath() : PaymorphString()), errors_(errors)
{
}

SepaParseException::SepaParseException(const SepaParseException& other) = default;
SepaParseException::SepaParseException(SepaParseException&& other) noexcept = default;
SepaParseException& SepaParseException::operator=(const SepaParseException& other) = default;
SepaParseException::~SepaParseException() = default;

} // namespace Paymorph
