/*
 * Declares a subclass without own data; a handler can catch it as BaseException and test is() with
 * this Name.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class CertificateNotFoundException : public SecurityApi::BaseException {
public:
    static constexpr std::string_view Name = "CertificateNotFoundException";

    CertificateNotFoundException(std::string message, int32_t line, std::string sourceFile);
};

} // namespace SecurityApi
