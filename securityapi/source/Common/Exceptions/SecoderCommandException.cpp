/*
 * Stores the optional Secoder status as passed, so an absent status stays distinct from a status
 * of 0.
 */
#include "Common/Exceptions/SecoderCommandException.h"

#include <utility>

namespace SecurityApi {

SecoderCommandException::SecoderCommandException(std::string message,
                                                 std::optional<uint16_t> secoderStatus,
                                                 int32_t line, std::string sourceFile)
    : BaseException(std::move(message), line, std::move(sourceFile)), secoderStatus_(secoderStatus)
{
    // The status is not copied to getCode(), which stays 0.
    setName(Name);
}

} // namespace SecurityApi
