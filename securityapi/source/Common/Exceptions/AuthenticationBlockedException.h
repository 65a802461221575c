/*
 * Declares an exception that carries a PIN kind along with the common error data.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class AuthenticationBlockedException : public BaseException {
public:
    static constexpr std::string_view Name = "AuthenticationBlockedException";

    AuthenticationBlockedException(std::string message, int32_t line, std::string sourceFile,
                                   int32_t pinKind);

    int32_t getPinKind() const noexcept { return pinKind_; }
    // Lets a handler holding a non-const reference change the kind before rethrowing with a plain
    // throw.
    void setPinKind(int32_t pinKind) noexcept { pinKind_ = pinKind; }

private:
    int32_t pinKind_;
};

} // namespace SecurityApi
