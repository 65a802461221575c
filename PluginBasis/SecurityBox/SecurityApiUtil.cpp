#include "SecurityBox/SecurityApiUtil.h"

#include "Common/Values/ByteArray.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace ZeroradaRudazazUdozar::SecurityApiUtil {

namespace {

constexpr size_t kMinimumBufferSize = 10000;

// Appends `part` when it would have fitted the line buffer.
void appendFitting(std::string& line, const std::string& part, size_t bufferSize)
{
    if (part.size() < bufferSize) {
        line += part;
    }
}

const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

} // namespace

void logSecurityApiTrace(const SecurityApi::HeapObjectPtr<Logger>& logger,
                         const SecurityApi::CallBackContainer::TraceRecord& record)
{
    if (logger == nullptr) {
        return;
    }
    // Two characters per data byte, the blank before them and the zero end.
    const size_t bufferSize =
        std::max(kMinimumBufferSize, size_t{2} * record.dataLength + size_t{2});
    std::string line;
    appendFitting(
        line, std::string(orEmpty(record.sourceFile)) + ":" + std::to_string(record.line) + ": ",
        bufferSize);
    appendFitting(line, orEmpty(record.text), bufferSize);
    std::string hex;
    if (record.data != nullptr && record.dataLength > 0) {
        hex = SecurityApi::ByteArray(record.data, record.dataLength).toHexString();
    }
    appendFitting(line, " " + hex, bufferSize);

    switch (record.level) {
    case 2:
        logger->error(std::move(line));
        break;
    case 4:
        logger->warning(std::move(line));
        break;
    case 8:
        logger->info(std::move(line));
        break;
    default:
        logger->debug(std::move(line));
        break;
    }
}

CallBackContainer::CallBackContainer(SecurityApi::HeapObjectPtr<Logger> logger)
    : logger_(std::move(logger)), callbacks_(this, &status, &media, &pin, &log)
{
    callbacks_.setOwner(this);
}

CallBackContainer::~CallBackContainer() = default;

void CallBackContainer::status(void* /*context*/, int32_t /*status*/) {}

int32_t CallBackContainer::media(void* /*context*/, int32_t /*request*/)
{
    return 0;
}

int32_t CallBackContainer::pin(void* /*context*/, int32_t /*request*/,
                               SecurityApi::CallBackContainer::PinAllocator /*allocate*/,
                               char** text)
{
    if (text != nullptr) {
        *text = nullptr;
    }
    return 0;
}

void CallBackContainer::log(void* context,
                            const SecurityApi::CallBackContainer::TraceRecord& record)
{
    if (context != nullptr) {
        logSecurityApiTrace(static_cast<CallBackContainer*>(context)->logger_, record);
    }
}

} // namespace ZeroradaRudazazUdozar::SecurityApiUtil
