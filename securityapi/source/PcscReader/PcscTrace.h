#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Messages/MessageId.h"
#include "Common/Messages/Messages.h"
#include "Common/Values/ByteArray.h"

#include <cstdint>
#include <string>

namespace SecurityApi::PcscTrace {

// Trace levels of the card layer.
inline constexpr int32_t kError = 2;
inline constexpr int32_t kWarning = 4;
inline constexpr int32_t kInfo = 8;
inline constexpr int32_t kDebug = 128;

// Hands one formatted line (with optional bytes) to the container's trace
// callback; nothing without one.
void write(const CallBackContainer& callbacks, int32_t line, const char* function, int32_t level,
           const std::string& text, const ByteArray* data = nullptr);

// The text of a numbered message, formatted with the values.
template <class... Args> std::string text(MessageId id, const Args&... args)
{
    return formatMessageText(getMessageText(toInt(id)), {MessageArg(args)...});
}

// A result code as the "%08x" of the trace texts expect it.
inline uint32_t code(int32_t returnCode)
{
    return static_cast<uint32_t>(returnCode);
}

} // namespace SecurityApi::PcscTrace
