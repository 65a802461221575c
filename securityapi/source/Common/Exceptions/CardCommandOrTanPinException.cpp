/*
 * Builds the base part first and renames it second, so handlers that catch BaseException can still
 * recognise this class.
 */
#include "Common/Exceptions/CardCommandOrTanPinException.h"

#include <utility>

namespace SecurityApi {

CardCommandOrTanPinException::CardCommandOrTanPinException(std::string message, int32_t line,
                                                           std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile))
{
    setName(Name);
}

} // namespace SecurityApi
