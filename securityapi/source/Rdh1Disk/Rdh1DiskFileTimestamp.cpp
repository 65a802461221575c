/*
 * Reads the time stamp of an F6 element and makes a new one from the clock. encode does not write
 * back what decode has read: it replaces the stored value with the current local time.
 */
#include "Rdh1Disk/Rdh1DiskFileTimestamp.h"

#include "Common/Exceptions/Raise.h"
#include "Common/Exceptions/TagNotFoundException.h"
#include "Rdh1Disk/Rdh1TlvCoding.h"

#include <cstdio>

namespace SecurityApi {

namespace {

constexpr ErrorSource kSource{"../securityapi/source/Rdh1Disk/Rdh1DiskFileTimestamp"};

} // namespace

Rdh1DiskFileTimestamp::Rdh1DiskFileTimestamp()
    : element_(ByteArray(), ByteArray()), timestamp_(kLength, 0)
{
}

Rdh1DiskFileTimestamp::~Rdh1DiskFileTimestamp() = default;

void Rdh1DiskFileTimestamp::decode(const TlvElement& element)
{
    if (!hasRdh1Tag(element, kRdh1TimestampTag)) {
        raise<TagNotFoundException>(kSource, MessageId::TagInvalid);
    }
    // Throws on a short value before a member changes.
    timestamp_ = element.getValue().subArray(0, kLength);
    element_ = element;
}

ByteArray Rdh1DiskFileTimestamp::encode()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    timestamp_ = format(local);
    return timestamp_;
}

ByteArray Rdh1DiskFileTimestamp::format(const std::tm& time)
{
    // Years beyond 9999 would not fit the field; the clock never gets there.
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 202401. The remainders hold
    // each field to its width.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", (time.tm_year + 1900) % 10000,
                  (time.tm_mon + 1) % 100, time.tm_mday % 100, time.tm_hour % 100,
                  time.tm_min % 100, time.tm_sec % 100);
    // Takes the 14 digits without the terminating zero.
    return ByteArray(text, kLength);
}

} // namespace SecurityApi
