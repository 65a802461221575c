/*
 * Declares an exception that adds a DLL name to the common data.
 */
#pragma once

#include "Common/Exceptions/BaseException.h"

namespace SecurityApi {

class DllLoaderException : public BaseException {
public:
    static constexpr std::string_view Name = "DllLoaderException";

    // The DLL name comes second, so the three-argument raise() does not fit.
    DllLoaderException(std::string message, std::string dllName, int32_t line,
                       std::string sourceFile);

    std::string getDllName() const { return dllName_; }

private:
    std::string dllName_;
};

} // namespace SecurityApi
