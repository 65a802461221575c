#pragma once

// What the two source files of SecoderApplication share: the source text of
// their exceptions, the trace levels and the Secoder's failures.

#include "CardCommon/StatusWordText.h"
#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/SecoderCommandException.h"
#include "Common/Messages/Messages.h"

#include <cstdint>
#include <optional>

namespace SecurityApi::SecoderApplicationSupport {

inline constexpr ErrorSource kSource{"../securityapi/source/SeccosCard/SecoderApplication"};

inline constexpr int32_t kError = 2;
inline constexpr int32_t kInfo = 8;
inline constexpr int32_t kDebug = 128;

[[noreturn]] inline void raiseCommand(MessageId id, SourceLine where = SourceLine::current())
{
    throw SecoderCommandException(formatMessage(id), std::nullopt, where.line(), kSource.text());
}

// Message 452, with the explanation of the status word when there is one.
[[noreturn]] inline void raiseTransmissionFailed(std::optional<uint16_t> statusWord,
                                                 SourceLine where = SourceLine::current())
{
    std::string message = formatMessage(MessageId::TransmissionSecoderCommandCardReaderFailed);
    if (statusWord) {
        message.append(" ");
        message.append(getStatusWordText(*statusWord));
    }
    throw SecoderCommandException(std::move(message), statusWord, where.line(), kSource.text());
}

} // namespace SecurityApi::SecoderApplicationSupport
