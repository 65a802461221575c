/*
 * Declares an exception whose PIN kind is optional extra data, not a constructor argument.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class PasswordInvalidException : public BaseException {
public:
    static constexpr std::string_view Name = "PasswordInvalidException";

    PasswordInvalidException(std::string message, int32_t line, std::string sourceFile);

    int32_t getPinKind() const noexcept { return pinKind_; }
    void setPinKind(int32_t pinKind) noexcept { pinKind_ = pinKind; }

private:
    // Stays 0 until setPinKind() is called, which keeps the constructor usable by raise().
    int32_t pinKind_ = 0;
};

} // namespace SecurityApi
