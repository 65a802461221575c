/*
 * An exception that carries a retry count and a PIN kind as plain numbers, so handlers need not
 * parse the message.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class VerificationException : public BaseException {
public:
    static constexpr std::string_view Name = "VerificationException";

    VerificationException(int32_t remainingTries, std::string message, int32_t line,
                          std::string sourceFile, int32_t pinKind);

    // 255 when the card reported no retry counter.
    int32_t getRemainingTries() const noexcept { return remainingTries_; }
    int32_t getPinKind() const noexcept { return pinKind_; }
    // The kind can be replaced after construction, while the retry count has no setter.
    void setPinKind(int32_t pinKind) noexcept { pinKind_ = pinKind; }

private:
    int32_t remainingTries_;
    int32_t pinKind_;
};

} // namespace SecurityApi
