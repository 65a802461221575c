#pragma once

#include "Common/Exceptions/BaseException.h"
#include <optional>

namespace SecurityApi {

class SecoderCommandException : public BaseException {
public:
    static constexpr std::string_view Name = "SecoderCommandException";

    SecoderCommandException(std::string message, std::optional<uint16_t> secoderStatus,
                            int32_t line, std::string sourceFile);

    // The Secoder status of the failed command, when the reader gave one.
    std::optional<uint16_t> getSecoderStatus() const noexcept { return secoderStatus_; }

private:
    std::optional<uint16_t> secoderStatus_;
};

} // namespace SecurityApi
