/*
 * Carries trace records and callbacks of the medium layer to a logger where no dialog exists. The
 * container registers its static functions with itself as context; a trace call comes back through
 * that context, finds the logger and is formatted into one line.
 */
#include "SecurityBox/SecurityApiUtil.h"

#include "Common/Values/ByteArray.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace ZeroradaRudazazUdozar::SecurityApiUtil {

namespace {

constexpr size_t kMinimumBufferSize = 10000;

// A string_view must not be built from a null pointer, so absent texts become empty ones.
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
    // Each part is written only when it would have fitted the line buffer.
    const size_t bufferSize =
        std::max(kMinimumBufferSize, size_t{2} * record.dataLength + size_t{2});
    const std::string_view source = orEmpty(record.sourceFile);
    const std::string number = std::to_string(record.line);
    const std::string_view text = orEmpty(record.text);
    const size_t hexLength = record.data != nullptr ? size_t{2} * record.dataLength : size_t{0};
    std::string line;
    line.reserve(source.size() + number.size() + text.size() + hexLength + 4);
    // The 3 stands for the separators, one colon and then a colon with a blank.
    if (source.size() + number.size() + 3 < bufferSize) {
        line.append(source).append(":").append(number).append(": ");
    }
    if (text.size() < bufferSize) {
        line.append(text);
    }
    // The blank is written even when the record has no data.
    if (hexLength + 1 < bufferSize) {
        line.push_back(' ');
        if (hexLength > 0) {
            SecurityApi::ByteArray::appendHexString(record.data, record.dataLength, line);
        }
    }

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
    // Set to null so that the caller does not read an uninitialised pointer; the allocator is not
    // used.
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
