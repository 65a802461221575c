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

// Medium callbacks for places without a dialog: status reports are dropped,
// every medium and PIN request is answered 0 with no PIN (nobody is asked),
// and trace lines go to the logger it holds. The container it hands out has
// this object as context and falls silent once the object is gone, so keep
// the object for as long as a medium or reader may call.
class CallBackContainer : public SecurityApi::HeapObject {
public:
    explicit CallBackContainer(SecurityApi::HeapObjectPtr<Logger> logger);
    ~CallBackContainer() override;

    const SecurityApi::CallBackContainer& callbacks() const noexcept { return callbacks_; }

private:
    static void status(void* context, int32_t status);
    static int32_t media(void* context, int32_t request);
    static int32_t pin(void* context, int32_t request,
                       SecurityApi::CallBackContainer::PinAllocator allocate, char** text);
    static void log(void* context, const SecurityApi::CallBackContainer::TraceRecord& record);

    SecurityApi::HeapObjectPtr<Logger> logger_;
    SecurityApi::CallBackContainer callbacks_;
};

} // namespace ZeroradaRudazazUdozar::SecurityApiUtil
