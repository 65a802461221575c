/*
 * Builds one trace record per call and passes it to the container's callback. The record borrows
 * the caller's text and bytes, so its pointers hold only while the callback runs.
 */
#include "PcscReader/PcscTrace.h"

namespace SecurityApi::PcscTrace {

namespace {
constexpr int32_t kCardReaderCategory = 6;
} // namespace

void write(const CallBackContainer& callbacks, int32_t line, const char* function, int32_t level,
           const std::string& text, const ByteArray* data)
{
    const CallBackContainer::TraceCallback callback = callbacks.getTraceCallback();
    if (callback == nullptr) {
        return;
    }
    CallBackContainer::TraceRecord record{};
    record.sourceFile = "";
    record.line = line;
    record.function = function;
    record.category = kCardReaderCategory;
    record.level = level;
    // Null or empty data both arrive as a null pointer with length 0.
    record.data = data && !data->empty() ? data->get() : nullptr;
    record.dataLength = data ? data->size() : 0;
    record.text = text.c_str();
    callback(callbacks.getContext(), record);
}

} // namespace SecurityApi::PcscTrace
