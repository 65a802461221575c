/*
 * Declares an exception that tells the handler which PIN kind it concerns.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class InitialPasswordException : public BaseException {
public:
    static constexpr std::string_view Name = "InitialPasswordException";

    // The PIN kind comes first here, unlike in AuthenticationBlockedException, where it is last.
    InitialPasswordException(int32_t pinKind, std::string message, int32_t line,
                             std::string sourceFile);

    int32_t getPinKind() const noexcept { return pinKind_; }

private:
    int32_t pinKind_;
};

} // namespace SecurityApi
