#pragma once

#include "Common/Media/CallBackContainer.h"
#include "Common/Objects/HeapObjectPtr.h"
#include "Core/Logger.h"

namespace ZeroradaRudazazUdozar::SecurityApiUtil {

// Writes one trace line of the medium layer to the logger as
// "<file>:<line>: <text> <data in hexadecimal>", at the level the record
// names (2 error, 4 warning, 8 info, anything else debug). A part that does
// not fit the line buffer (10000 bytes, or as much as the data needs) is left
// out, so a trace call never fails. Without a logger nothing is written.
void logSecurityApiTrace(const SecurityApi::HeapObjectPtr<Logger>& logger,
                         const SecurityApi::CallBackContainer::TraceRecord& record);

} // namespace ZeroradaRudazazUdozar::SecurityApiUtil
